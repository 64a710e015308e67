// The QDV-2 operator station.
#include "shell/MainFrm.h"
#include "shell/QtTranslation.h"
#include "shell/Startup.h"
#include "shell/ZELVApp.h"

#include <QApplication>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};

void OnEndSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

// A request to end the program from outside (SIGTERM, SIGINT) closes the main
// window the normal way, so the settings are saved.
void CloseOnEndSignals(CMainFrame* mainFrame) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, mainFrame);
    QObject::connect(notifier, &QSocketNotifier::activated, mainFrame, [mainFrame] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
        mainFrame->close();
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
#else
// Windows ends a program through its window or the session, both of which
// close the main window the normal way already.
void CloseOnEndSignals(CMainFrame*) {}
#endif
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELV"));
    InstallQtTranslation(application);
    CZELVApp app;
    int result = 1;
    if (std::unique_ptr<CMainFrame> mainFrame = InitInstance(app)) {
        CloseOnEndSignals(mainFrame.get());
        // The session ending closes the window the normal way too.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, mainFrame.get(),
                         [frame = mainFrame.get()] { frame->close(); });
        result = QApplication::exec();
    }
    ExitInstance(app);
    return result;
}
