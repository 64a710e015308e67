#include "ui/Startup.h"

#include "core/platform/EndRequests.h"
#include "core/results/LivePublisher.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"

#include "core/settings/StationSettings.h"
#include "ui/InstanceIdentity.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/OperatorSession.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QWindow>

namespace {
bool g_endRequested = false;

// Should the GUI thread never get round to the orderly end, the process
// ends by itself this long after the request.
constexpr int kLastResortSeconds = 3;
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
    const QString storeUrl =
        storeUrlFromEnvironment(app.profileValue(QStringLiteral("Results/Database")).toString());
    auto* recorder =
        new ResultsRecorder(storeUrl, QDir::current().absoluteFilePath(kOutboxFile),
                            app.profileValue(kLimsFolderKey).toString(), mainFrame.get());
    recorder->setLimsAfterApproval(app.profileValue(kLimsAfterApprovalKey).toBool());
    mainFrame->setResultsRecorder(recorder);
    // Once that store has accounts, nobody works at the station without
    // signing in. The line is polled meanwhile; the window is not shown yet.
    auto* session = new OperatorSession(storeUrl, app, mainFrame.get());
    if (!session->startUp()) {
        // 退出 ends the program the orderly way, as a request from outside
        // during the start-up does.
        if (!g_endRequested)
            requestEnd();
        return mainFrame;
    }
    mainFrame->setOperatorSession(session);
    // What the units do is published for those who watch the lab from
    // elsewhere, by the recorder's thread, never in the way of the link.
    std::vector<MeasuringUnit*> units;
    for (int slot = 0; slot < 6; ++slot)
        if (MeasuringUnit* unit = mainFrame->unitInSlot(slot))
            units.push_back(unit);
    auto* publisher = new LivePublisher(
        units, QStringLiteral("zelv"),
        [recorder](const StationLiveState& state) { recorder->publishState(state); },
        mainFrame.get());
    publisher->setOperatorProvider([session] { return session->operatorName(); });
    publisher->start();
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
    // Windows ends a program with windows through the session (taken above)
    // or by closing its main window the normal way; the rest are requests
    // from a terminal or the system.
    onEndRequests(
        &application, [] { requestEnd(); }, kLastResortSeconds, /*hangUp=*/true);
}
