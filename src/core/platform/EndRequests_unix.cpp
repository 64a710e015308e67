/*
 * Turns termination signals into calls of a handler from the Qt event loop. The signal handler
 * only arms the alarm and writes a byte to one end of a socket pair; a notifier on the other end
 * then calls the handler. They share globals, since a signal handler is given no context of its
 * own.
 */
#include "core/platform/EndRequests.h"

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_lastResortArmed = 0;
unsigned g_lastResortSeconds = 0;

void onEndSignal(int) {
    // Should the orderly end never come, SIGALRM's default action ends the
    // program.
    if (g_lastResortSeconds && !g_lastResortArmed) {
        g_lastResortArmed = 1;
        ::alarm(g_lastResortSeconds);
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}
} // namespace

void onEndRequests(QObject* context, std::function<void()> handler, int lastResortSeconds,
                   bool hangUp) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    g_lastResortSeconds = unsigned(lastResortSeconds > 0 ? lastResortSeconds : 0);
    // The handler must never block, however many signals come.
    ::fcntl(g_signalPipe[0], F_SETFL, ::fcntl(g_signalPipe[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(
        notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
            // Takes up to 16 waiting bytes at once, so signals close together may give a single
            // call.
            char bytes[16];
            [[maybe_unused]] const auto got = ::read(g_signalPipe[1], bytes, sizeof bytes);
            handler();
        });
    // Installed last: the sockets and the seconds must be set before a signal can use them.
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (hangUp)
        sigaction(SIGHUP, &action, nullptr);
}
