#include "core/platform/EndRequests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <windows.h>

namespace {
QPointer<QObject> g_context;
std::function<void()> g_handler;
std::atomic<bool> g_requested{false};
DWORD g_lastResortMs = 0;
HANDLE g_ended = nullptr;
// Windows ends the process once the handler returns from a close, log-off
// or shut-down event, and at the latest after about five seconds.
constexpr DWORD kCloseWaitMs = 4500;

void requestEnd() {
    if (g_requested.exchange(true)) {
        // A second request while the first is under way changes nothing.
    } else if (g_lastResortMs) {
        std::thread([] {
            Sleep(g_lastResortMs);
            TerminateProcess(GetCurrentProcess(), 1);
        }).detach();
    }
    if (QObject* context = g_context.data())
        QMetaObject::invokeMethod(
            context, [] { g_handler(); }, Qt::QueuedConnection);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        requestEnd();
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The orderly end runs on the program's own thread; this one holds
        // the process until it is done.
        requestEnd();
        WaitForSingleObject(g_ended, kCloseWaitMs);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void onEndRequests(QObject* context, std::function<void()> handler, int lastResortSeconds, bool) {
    g_context = context;
    g_handler = std::move(handler);
    g_lastResortMs = lastResortSeconds > 0 ? DWORD(lastResortSeconds) * 1000 : 0;
    g_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atexit([] { SetEvent(g_ended); });
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
