// Resident memory of the station over many runs: the station's own code (main
// window, six units, parameter dialog, report files) runs in this process,
// offscreen, against qdv2-sim started as a process of its own at a high
// speed. Each unit is started again as soon as its run has ended, as an
// operator would: 开始, the parameter dialog, 确定. The resident size of this
// process is printed after start-up and at every checkpoint, so that a
// one-time warm-up (growth that stops) can be told from growth per run.
//
//   run_memory_bench [--speed F] [--every N] [runs]   (default 3000, 50, 500)
//
// Prints one line per checkpoint: runs ended, VmRSS in KiB, the change since
// the previous checkpoint, and the heap in use (mallinfo2) in KiB. Message
// boxes are not shown but counted and printed on standard error. Offscreen
// unless QT_QPA_PLATFORM says otherwise, e.g. under xvfb-run with xcb:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb run_memory_bench
#include "ui/UnitWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/Startup.h"
#include "core/settings/StationSettings.h"
#include "ui/TestParametersDialog.h"
#include "core/unit/MeasuringUnit.h"
#include "ui/UnitView.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <malloc.h>

namespace {
// VmRSS of this process in KiB.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

long heapInUseKiB() {
    return long(mallinfo2().uordblks / 1024);
}

void pause(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// 开始, then the dialog filled in and confirmed; returns once it has closed.
void startUnit(UnitView* unit, int tube) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answer, tube] {
        auto* dialog = qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        dialog->findChild<QComboBox*>(QStringLiteral("tubeBox"))
            ->setEditText(QString::number(tube));
        dialog->findChild<QLineEdit*>(QStringLiteral("blankTimeEdit"))->setText(QStringLiteral("100"));
        dialog->onOK();
    });
    answer.start(5);
    unit->startButton()->click();
}
} // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise (e.g. xcb under xvfb-run).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QString speed = QStringLiteral("3000");
    int every = 50;
    int runs = 500;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--speed") && i + 1 < args.size())
            speed = args[++i];
        else if (args[i] == QLatin1String("--every") && i + 1 < args.size())
            every = std::max(1, args[++i].toInt());
        else
            runs = std::max(1, args[i].toInt());
    }

    QTemporaryDir dir;
    const QString line = dir.filePath(QStringLiteral("line"));
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(QDV2_SIM_PATH),
              {QStringLiteral("--link"), line, QStringLiteral("--speed"), speed});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "qdv2-sim did not start\n");
        return 1;
    }

    // Nothing of this run may touch the user's own settings or folders.
    qputenv("ZELV_COM1", line.toLocal8Bit());
    QDir::setCurrent(dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("profile"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("profile"));
    StationSettings app;
    app.setTubeFileFolder(dir.path());
    app.setProfileCompany(QStringLiteral("zelv-memory-bench"));
    app.setInstanceName(
        QStringLiteral("zelv-memory-bench-%1").arg(QCoreApplication::applicationPid()));
    int boxes = 0;
    setMessageBoxHook([&boxes](const QString&, const QString& text, QMessageBox::Icon) {
        ++boxes;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    std::unique_ptr<MainWindow> frame = initInstance(app);
    if (!frame)
        return 1;
    pause(1500); // the presence list

    std::printf("%8s %10s %8s %10s\n", "runs", "VmRSS KiB", "change", "heap KiB");
    long previous = residentKiB();
    std::printf("%8d %10ld %8s %10ld\n", 0, previous, "", heapInUseKiB());
    std::fflush(stdout);

    std::array<bool, 6> started{};
    int ended = 0;
    int next = every;
    bool starting = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (starting)
            return; // inside a dialog's own loop
        for (int slot = 0; slot < 6; ++slot) {
            UnitView* unit = frame->windowOfSlot(slot)->view();
            if (unit->unit().isRunAsked())
                continue;
            if (started[std::size_t(slot)]) {
                started[std::size_t(slot)] = false;
                ++ended;
            }
            const auto running = std::count(started.begin(), started.end(), true);
            if (ended + running >= runs || !unit->startButton()->isEnabled())
                continue;
            starting = true;
            startUnit(unit, slot + 1);
            starting = false;
            started[std::size_t(slot)] = unit->unit().isRunAsked();
        }
    });
    drive.start(20);

    while (ended < runs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ended >= next) {
            const long rss = residentKiB();
            std::printf("%8d %10ld %+8ld %10ld\n", ended, rss, rss - previous, heapInUseKiB());
            std::fflush(stdout);
            previous = rss;
            while (next <= ended)
                next += every;
        }
    }
    drive.stop();
    std::printf("%d runs ended, %d message boxes\n", ended, boxes);
    frame.reset();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
