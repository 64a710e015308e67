// Renders the running station for the README: qdv2-sim plays the instrument on
// a pseudo-terminal, the station starts on it, tests are started on a few
// units as an operator would (parameter dialog, OK), and once they are under
// way the main window is saved as a PNG.
//
//   station-screenshot QDV2_SIM OUTPUT.png
#include "ScreenshotSupport.h"
#include "core/settings/StationSettings.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/Startup.h"
#include "ui/UnitView.h"
#include "ui/UnitWindow.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>


int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: station-screenshot QDV2_SIM OUTPUT.png\n");
        return 2;
    }
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir dir;
    const QString line = dir.filePath(QStringLiteral("line"));
    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]),
              {"--link", line, "--speed", "30", "--seed", "3", "--ratio", "1.38,1.21,1.52"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "qdv2-sim did not start\n");
        return 1;
    }
    qputenv("ZELV_COM1", line.toLocal8Bit());
    QDir::setCurrent(dir.path());
    // Nothing of this run may touch the user's own settings.
    StationSettings app;
    app.setTubeFileFolder(dir.path());
    app.setProfileCompany(QStringLiteral("zelv-screenshot"));
    app.setInstanceName(QStringLiteral("zelv-screenshot"));
    setMessageBoxHook([](const QString&, const QString& text, QMessageBox::Icon) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    std::unique_ptr<MainWindow> frame = initInstance(app);
    if (!frame)
        return 1;
    // No window manager maximises the window here: it gets the picture's
    // size, and the units their columns in it, as the tile command gives them.
    frame->resize(1400, 900);
    pause(1500);
    frame->arrangeUnits();
    startUnit(frame->windowOfSlot(0)->view(), QStringLiteral("7"), QStringLiteral("100"));
    startUnit(frame->windowOfSlot(1)->view(), QStringLiteral("12"), QStringLiteral("98.5"));
    startUnit(frame->windowOfSlot(2)->view(), QStringLiteral("3"), QStringLiteral("101.2"));
    pause(14000);
    const bool saved = frame->grab().save(output);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
    frame.reset();
    sim.terminate();
    sim.waitForFinished(3000);
    return saved ? 0 : 1;
}
