// SIGTERM to the station while units are in a run: nothing is asked, each
// run is stopped, its StopRun reaches the line before the port closes, and
// the run is recorded as stopped. A program of its own, as the end cannot be
// taken back.
#include "StationFixture.h"
#include "StoredRuns.h"

#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

QByteArray stopRun(int unit) {
    return QByteArray::fromHex("FFFE03") + char(unit);
}
} // namespace

using SigtermDuringRun = StationFixture;

TEST_F(SigtermDuringRun, StopsAndRecordsTheRunsWithoutAsking) {
    endOnRequests(*qApp);
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    // The units leave the link's table as the program ends: held from here.
    MeasuringUnit* units[] = {&core(1), &core(4)};
    for (int slot : {1, 4}) {
        ASSERT_TRUE(startByHand(unitView(slot)));
        deliver(QByteArray::fromHex("FFFE02") + char(slot + 1));
        deliver(QByteArray::fromHex("F0E0") + char(slot + 1) + QByteArray::fromHex("0106"));
    }
    readLine(64, 500);     // the StartRuns
    setMessageBoxHook({}); // a question would be a real box

    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            asked = true;
    });
    watch.start(5);
    QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
    // Should the loop not return, this ends it the hard way.
    QTimer hardWay;
    hardWay.setSingleShot(true);
    QObject::connect(&hardWay, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hardWay.start(10000);
    const int result = QApplication::exec();
    ::alarm(0); // the signal's last resort is not wanted in a test that goes on
    watch.stop();
    hardWay.stop();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(endRequested());
    EXPECT_FALSE(asked);
    EXPECT_FALSE(frame->isVisible());
    for (const MeasuringUnit* unit : units) {
        EXPECT_FALSE(unit->isRunAsked());
        EXPECT_EQ(unit->verdict(), MeasuringUnit::Verdict::Stopped);
    }

    // The program ends: the line closes, the recorder finishes.
    frame.reset();
    EXPECT_EQ(readLine(8), stopRun(2) + stopRun(5));

    // Both runs are recorded: in the store, or in the outbox for the next
    // program that records in the folder, which delivers them.
    const QString storeFile = dir.filePath(QStringLiteral("zelv-results.sqlite"));
    {
        ResultsRecorder next(storeFile, dir.filePath(kOutboxFile));
        next.setStationKeyFolder(app->userDataFolder()); // the same user's next program
        EXPECT_TRUE(next.flush(30000));
    }
    const std::vector<RunRecord> runs = storedRuns(storeFile);
    ASSERT_EQ(runs.size(), 2u);
    std::vector<int> numbers;
    for (const RunRecord& run : runs) {
        EXPECT_EQ(run.endReason, RunRecord::kEndStopped);
        numbers.push_back(run.unit);
    }
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{2, 5}));
}
