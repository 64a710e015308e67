#include "Startup.h"

#include "shell/MainFrm.h"
#include "shell/ZELVApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWindow>

std::unique_ptr<CMainFrame> InitInstance(CZELVApp& app) {
    app.LoadSettings();
    auto mainFrame = std::make_unique<CMainFrame>(app);
    if (mainFrame->OnCreate() != 0)
        return nullptr;
    for (int unit = 0; unit < 6; ++unit)
        mainFrame->NewUnitWindow();
    mainFrame->showMaximized();
    // A window system may maximise a little later than asked: the columns
    // are measured once the window is on the screen at its size.
    QDeadlineTimer deadline(2000);
    QWindow* window = mainFrame->windowHandle();
    while (window && !window->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    mainFrame->repaint();
    mainFrame->ArrangeUnits();
    return mainFrame;
}

void ExitInstance(CZELVApp& app) {
    app.SaveSettings();
}
