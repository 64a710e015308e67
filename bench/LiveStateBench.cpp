// What publishing the units' live state costs the station: six units run
// one test after another against qdv2-sim on a pseudo-terminal, driven by
// the station's own core (link, units, results recorder) in this process;
// first without the live state for a while, then as long with it. Prints
// the process CPU time per wall second of both, and their difference as a
// share of one core (the goal: under 1 %).
//
//   live_state_bench [--seconds N] [--speed F] [--db URL]   (default 60, 20,
//                    an SQLite file in a temporary folder)
#include "core/link/LinkSupervisor.h"
#include "core/results/LivePublisher.h"
#include "core/results/ResultsRecorder.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {
// CPU time of this process, user and system, in ms.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The event loop, as the station runs it, for `ms`.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 60;
    QString speed = QStringLiteral("20");
    QString storeUrl;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--speed"))
            speed = args[i + 1];
        else if (args[i] == QLatin1String("--db"))
            storeUrl = args[i + 1];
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
    qputenv("ZELV_COM1", line.toLocal8Bit());
    QDir::setCurrent(dir.path()); // the reports
    if (storeUrl.isEmpty())
        storeUrl = dir.filePath(QStringLiteral("zelv-results.sqlite"));

    StationSettings settings;
    settings.setTubeFileFolder(dir.path());
    LinkSupervisor link;
    std::vector<std::unique_ptr<MeasuringUnit>> units;
    std::vector<MeasuringUnit*> pointers;
    for (int slot = 0; slot < 6; ++slot) {
        units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
        link.registerUnit(units.back().get());
        pointers.push_back(units.back().get());
    }
    ResultsRecorder recorder(storeUrl, dir.filePath(kOutboxFile));
    for (MeasuringUnit* unit : pointers)
        recorder.watch(unit, settings);
    if (!link.start(1)) {
        std::fprintf(stderr, "the line %s cannot be opened\n", qPrintable(line));
        return 1;
    }
    // Each unit starts its next test as soon as the last has ended.
    int runsEnded = 0;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
        for (MeasuringUnit* unit : pointers) {
            if (unit->isRunAsked() || !unit->canStart())
                continue;
            UnitRecord parameters;
            parameters.m_mode = 0;
            parameters.m_tubeNo = unit->slot() + 1;
            parameters.m_preheatCount = 1;
            parameters.m_measureCount = 3;
            unit->start(parameters, QString::number(unit->slot() + 1));
        }
    });
    for (MeasuringUnit* unit : pointers)
        QObject::connect(unit, &MeasuringUnit::runEnded, [&runsEnded] { ++runsEnded; });
    runFor(2000); // the presence list
    drive.start(100);
    runFor(2000); // every unit under way

    // The two alternate in rounds, so that what the runs happen to be doing
    // weighs on both alike.
    constexpr int kRounds = 3;
    const int roundMs = std::max(1000, seconds * 1000 / kRounds);
    double cpuWithout = 0, cpuWith = 0, wallWithout = 0, wallWith = 0;
    int endedWithout = 0, endedWith = 0, publications = 0;
    const auto measure = [&](double& cpu, double& wall, int& ended) {
        QElapsedTimer clock;
        clock.start();
        const double before = cpuMs();
        const int endedBefore = runsEnded;
        runFor(roundMs);
        cpu += cpuMs() - before;
        wall += double(clock.nsecsElapsed()) / 1e9;
        ended += runsEnded - endedBefore;
    };
    for (int round = 0; round < kRounds; ++round) {
        measure(cpuWithout, wallWithout, endedWithout);
        LivePublisher publisher(pointers, QStringLiteral("zelv"),
                                [&recorder, &publications](const StationLiveState& state) {
                                    ++publications;
                                    recorder.publishState(state);
                                });
        publisher.start();
        measure(cpuWith, wallWith, endedWith);
    }
    const double without = cpuWithout / wallWithout;
    const double with = cpuWith / wallWith;

    std::printf("six units against qdv2-sim --speed %s, %d s each in %d rounds, store %s\n",
                qPrintable(speed), seconds, kRounds, qPrintable(storeUrl));
    std::printf("without the live state: %7.2f ms CPU per wall second (%d runs ended)\n", without,
                endedWithout);
    std::printf("with the live state:    %7.2f ms CPU per wall second (%d runs ended, %d "
                "publications, %.2f per second)\n",
                with, endedWith, publications, double(publications) / wallWith);
    std::printf("the live state's cost:  %+7.2f ms per second = %+.2f %% of one core\n",
                with - without, (with - without) / 10.0);
    drive.stop();
    link.stopRuns();
    runFor(500);
    recorder.flush(2000);
    link.dropAllUnits();
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}
