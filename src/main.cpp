// The QDV-2 operator station.
#include "ui/MainWindow.h"
#include "ui/ReportsFolder.h"
#include "ui/Startup.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {
// The file named by "--trace FILE" or "--trace=FILE": empty when not given,
// nullopt when the option has no file. Every other argument is left alone,
// as it always was.
std::optional<QString> traceFileArgument(const QStringList& arguments) {
    QString file;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--trace")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty())
                return std::nullopt;
            file = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--trace="))) {
            file = argument.mid(8);
            if (file.isEmpty())
                return std::nullopt;
        }
    }
    // Taken as it stands now: the station may move to its reports folder.
    return file.isEmpty() ? file : QFileInfo(file).absoluteFilePath();
}
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::optional<QString> traceFile = traceFileArgument(QCoreApplication::arguments());
    if (!traceFile) {
        std::fputs("zelv: --trace needs a file name\n", stderr);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("ZELV"));
    // The desktop entry's name: the session shows the entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("zelv"));
    // Before anything that can show a box: a request to end during the
    // start-up ends the program the orderly way too.
    endOnRequests(application);
    // The profile's Station/Language, or else the environment's.
    installChosenLanguage();
    StationSettings app;
    if (QCoreApplication::arguments().contains(QStringLiteral("--from-desktop")))
        enterReportsFolder(app, installedGuidePath());
    int result = 1;
    if (std::unique_ptr<MainWindow> mainFrame = initInstance(app, *traceFile))
        result = endRequested() ? 0 : QApplication::exec();
    exitInstance(app);
    return result;
}
