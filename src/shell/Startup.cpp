#include "Startup.h"

#include "shell/MainFrm.h"
#include "shell/ZELVApp.h"

#include <QMdiArea>

std::unique_ptr<CMainFrame> InitInstance(CZELVApp& app) {
    app.LoadSettings();
    auto mainFrame = std::make_unique<CMainFrame>(app);
    if (mainFrame->OnCreate() != 0)
        return nullptr;
    for (int unit = 0; unit < 6; ++unit)
        mainFrame->NewUnitWindow();
    mainFrame->showMaximized();
    mainFrame->repaint();
    mainFrame->Workspace()->tileSubWindows();
    return mainFrame;
}

void ExitInstance(CZELVApp& app) {
    app.SaveSettings();
}
