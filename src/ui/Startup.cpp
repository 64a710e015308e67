#include "ui/Startup.h"

#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"

#include "core/settings/StationSettings.h"
#include "ui/InstanceIdentity.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QWindow>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
bool g_endRequested = false;

#ifdef Q_OS_UNIX
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_lastResortArmed = 0;
constexpr unsigned kLastResortSeconds = 3;

void onEndSignal(int) {
    // The orderly end runs on the GUI thread. Should that thread never get
    // round to it, SIGALRM's default action ends the program.
    if (!g_lastResortArmed) {
        g_lastResortArmed = 1;
        ::alarm(kLastResortSeconds);
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}
#endif
} // namespace

std::unique_ptr<MainWindow> initInstance(StationSettings& app, const QString& traceFile) {
    // A copy started while another runs works on the second port.
    app.setOtherCopyProbe(
        [&app] { return InstanceIdentity::otherInstanceRunning(app.instanceName()); });
    app.loadSettings();
    auto mainFrame = std::make_unique<MainWindow>(app);
    // A trace file that cannot be opened is said; the station works on.
    if (!traceFile.isEmpty())
        mainFrame->traceTo(traceFile);
    if (mainFrame->onCreate() != 0)
        return nullptr;
    for (int unit = 0; unit < 6; ++unit)
        mainFrame->newUnitWindow();
    // Every run is recorded, in the store the profile or the environment
    // names, else beside the reports; the outbox lies beside the reports.
    auto* recorder = new ResultsRecorder(
        storeUrlFromEnvironment(app.profileValue(QStringLiteral("Results/Database")).toString()),
        QDir::current().absoluteFilePath(kOutboxFile), app.profileValue(kLimsFolderKey).toString(),
        mainFrame.get());
    mainFrame->setResultsRecorder(recorder);
    // However the main loop ends, no run is left going with nobody watching.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, mainFrame.get(), &MainWindow::stopRuns);
    mainFrame->showMaximized();
    // A window system may maximise a little later than asked: the columns
    // are measured once the window is on the screen at its size.
    QDeadlineTimer deadline(2000);
    QWindow* window = mainFrame->windowHandle();
    while (window && !window->isExposed() && !deadline.hasExpired() && !g_endRequested)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    mainFrame->repaint();
    mainFrame->arrangeUnits();
    return mainFrame;
}

void exitInstance(StationSettings& app) {
    app.saveSettings();
}

void requestEnd() {
    g_endRequested = true;
    endMessageBoxes();
    // The other dialogs, parentless or not, and any open menu: each caller
    // returns from its loop before the windows go, so no handler is left
    // running on a destroyed unit.
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* mainFrame = qobject_cast<MainWindow*>(window))
            mainFrame->closeWithoutAsking();
    // Every loop running now returns, and none started from here on waits.
    QCoreApplication::exit(0);
}

bool endRequested() {
    return g_endRequested;
}

void endOnRequests(QGuiApplication& application) {
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                     [] { requestEnd(); });
#endif
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    // The handler must never block, however many signals come.
    ::fcntl(g_signalPipe[0], F_SETFL, ::fcntl(g_signalPipe[0], F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char bytes[16];
        [[maybe_unused]] const auto got = ::read(g_signalPipe[1], bytes, sizeof bytes);
        requestEnd();
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        sigaction(number, &action, nullptr);
#else
    // Windows ends a program through its window or the session, both of
    // which are taken above or close the main window the normal way.
#endif
}
