// The QDV-2 operator station.
#include "ui/MainWindow.h"
#include "ui/QtTranslation.h"
#include "ui/ReportsFolder.h"
#include "ui/Startup.h"
#include "core/settings/StationSettings.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELV"));
    // The desktop entry's name: the session shows the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelv"));
    // Before anything that can show a box: a request to end during the
    // start-up ends the program the orderly way too.
    endOnRequests(application);
    installQtTranslation(application);
    StationSettings app;
    if (QCoreApplication::arguments().contains(QStringLiteral("--from-desktop")))
        enterReportsFolder(app, installedGuidePath());
    int result = 1;
    if (std::unique_ptr<MainWindow> mainFrame = initInstance(app))
        result = endRequested() ? 0 : QApplication::exec();
    exitInstance(app);
    return result;
}
