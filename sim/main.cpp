// qdv2-sim: the instrument simulator on a pseudo-terminal or a serial device.
// Prints the line's path as its first line on standard output, then serves
// the line until SIGINT, SIGTERM or SIGHUP, and removes its --link on the way out.
#include "InstrumentSimulator.h"
#include "SimCommandLine.h"
#include "SimulatorLine.h"
#include "core/text/Language.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Carries signals into the event loop: `onSignal` writes to end 1, and the notifier in main()
// reads end 0.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write(), which is allowed there. errno is put
// back because the interrupted code may be about to test it.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // A failed write can be ignored: when the pipe is full, bytes are already waiting to wake the
    // loop.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool catchSignals(QString* error) {
    // The pipe must exist before the handlers are installed. Non-blocking mode keeps the handler
    // from hanging on a full pipe and lets the drain loop in main() end.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
    return true;
}

void printErr(const QString& text) {
    std::fprintf(stderr, "qdv2-sim: %s\n", text.toLocal8Bit().constData());
}

// Makes `linkPath` a symbolic link to `target`. An older symbolic link there
// (left by a simulator that was killed) is replaced; anything else is kept.
bool makeLink(const QString& linkPath, const QString& target, QString* error) {
    const QByteArray link = QFile::encodeName(linkPath);
    // The link test has to come first, because exists() follows a link and is false when its
    // target is gone, as with a dead simulator's pty.
    const QFileInfo info(linkPath);
    if (info.isSymLink()) {
        ::unlink(link.constData());
    } else if (info.exists()) {
        *error = QCoreApplication::translate("qdv2-sim", "%1 exists and is not a symbolic link")
                     .arg(linkPath);
        return false;
    }
    if (::symlink(QFile::encodeName(target).constData(), link.constData()) != 0) {
        *error = QCoreApplication::translate("qdv2-sim", "cannot link %1: %2")
                     .arg(linkPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

// symLinkTarget() gives an absolute path, so the target is made absolute too before they are
// compared.
void removeLink(const QString& linkPath, const QString& target) {
    const QFileInfo info(linkPath);
    // Only our own link: another simulator may have taken the name since.
    if (info.isSymLink() && info.symLinkTarget() == QFileInfo(target).absoluteFilePath())
        ::unlink(QFile::encodeName(linkPath).constData());
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qdv2-sim"));
    // Comes before the parse, whose help and error texts are already translated.
    installChosenLanguage();

    SimCommandLine commandLine;
    QString text;
    switch (commandLine.parse(QCoreApplication::arguments(), text)) {
    case SimCommandLine::Help:
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    case SimCommandLine::Error:
        printErr(text + QCoreApplication::translate("qdv2-sim", "\nTry qdv2-sim --help."));
        // Exit code 2 means a wrong command line; failures while setting up return 1.
        return 2;
    case SimCommandLine::Run:
        break;
    }

    QString error;
    // Done before the link is made: a signal arriving during the setup waits in the pipe until the
    // event loop runs, and the normal exit then removes the link.
    if (!catchSignals(&error)) {
        printErr(error);
        return 1;
    }
    SimulatorLine line;
    const bool opened = commandLine.m_device.isEmpty()
                            ? line.openPty(&error)
                            : line.openDevice(commandLine.m_device, &error);
    if (!opened) {
        printErr(error);
        return 1;
    }
    if (!commandLine.m_link.isEmpty() && !makeLink(commandLine.m_link, line.pathOf(), &error)) {
        printErr(error);
        return 1;
    }

    QSocketNotifier signalNotifier{qintptr(g_signalPipe[0]), QSocketNotifier::Read};
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char drain[16];
        // Reads until the pipe is empty, so several signals lead to one wake-up.
        while (::read(g_signalPipe[0], drain, sizeof drain) > 0) {
        }
        QCoreApplication::quit();
    });

    // Declared after `line`, so it is destroyed first and the descriptor stays open for its whole
    // lifetime.
    InstrumentSimulator sim(line.fd(), commandLine.m_settings);
    QElapsedTimer clock;
    clock.start();
    // Connected before start(), so that no trace line is missed.
    if (commandLine.m_verbose) {
        QObject::connect(&sim, &InstrumentSimulator::trace, &app, [&clock](const QString& trace) {
            std::fprintf(stderr, "%9.3f %s\n", double(clock.nsecsElapsed()) / 1e9,
                         trace.toLocal8Bit().constData());
        });
    }
    if (!sim.start()) {
        printErr(QCoreApplication::translate("qdv2-sim", "cannot listen on %1").arg(line.pathOf()));
        if (!commandLine.m_link.isEmpty())
            removeLink(commandLine.m_link, line.pathOf());
        return 1;
    }

    std::fprintf(stdout, "%s\n", line.pathOf().toLocal8Bit().constData());
    // Without the flush the path would stay in the buffer when standard output is a pipe, and a
    // script waiting for it would hang. By now the link exists and the simulator is listening.
    std::fflush(stdout);

    const int rc = QCoreApplication::exec();
    if (!commandLine.m_link.isEmpty())
        removeLink(commandLine.m_link, line.pathOf());
    return rc;
}
