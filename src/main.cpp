// The QDV-2 operator station.
#include "shell/MainFrm.h"
#include "shell/QtTranslation.h"
#include "shell/Startup.h"
#include "shell/ZELVApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELV"));
    // Before anything that can show a box: a request to end during the
    // start-up ends the program the orderly way too.
    EndOnRequests(application);
    InstallQtTranslation(application);
    CZELVApp app;
    int result = 1;
    if (std::unique_ptr<CMainFrame> mainFrame = InitInstance(app))
        result = EndRequested() ? 0 : QApplication::exec();
    ExitInstance(app);
    return result;
}
