// The recorder: runs wait in the outbox while the store cannot be reached,
// one notice per outage, and are delivered in order and once each when it is
// back, by the running program or by the next one that records.
#include "core/results/ResultsRecorder.h"
#include "StoredRuns.h"
#include "TestStores.h"
#include "core/accounts/Accounts.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/results/Outbox.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/Report.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

RunRecord run(int n) {
    return resultRun(QStringLiteral("recorded"), n);
}

std::vector<QString> storedIds(const QString& url) {
    std::vector<QString> ids;
    QString error;
    ResultsStore store;
    const auto location = StoreLocation::parse(url, &error);
    if (!store.open(*location, &error))
        return ids;
    store.select(
        {},
        [&](const RunRecord& r) {
            ids.push_back(r.runId);
            return true;
        },
        &error);
    return ids;
}

TEST(ResultsRecorder, RunsWaitThroughAnOutageAndArriveInOrderOnceItEnds) {
    QTemporaryDir dir;
    // The store's folder is missing: it cannot be opened until it appears.
    const QString storeFolder = dir.filePath(QStringLiteral("server"));
    const QString url = storeFolder + QStringLiteral("/results.sqlite");
    ResultsRecorder recorder(url, dir.filePath(kOutboxFile));
    QSignalSpy unavailable(&recorder, &ResultsRecorder::storeUnavailable);
    QSignalSpy available(&recorder, &ResultsRecorder::storeAvailable);
    QSignalSpy delivered(&recorder, &ResultsRecorder::delivered);

    for (int n = 1; n <= 3; ++n)
        recorder.record(run(n));
    EXPECT_FALSE(recorder.flush(15000));
    EXPECT_EQ(recorder.waiting(), 3);
    EXPECT_EQ(unavailable.count(), 1); // one notice for the outage, not one per run

    ASSERT_TRUE(QDir().mkpath(storeFolder));
    // The count of waiting runs follows the deliveries.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delivered.count() == 3 && recorder.waiting() == 0; }, 15000));
    EXPECT_EQ(available.count(), 1);
    EXPECT_EQ(storedIds(url), (std::vector<QString>{run(1).runId, run(2).runId, run(3).runId}));
    EXPECT_EQ(unavailable.count(), 1);
}

TEST(ResultsRecorder, TheNextProgramDeliversWhatWaitsAndNothingTwice) {
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    {
        ResultsRecorder down(dir.filePath(QStringLiteral("missing/results.sqlite")), outbox);
        down.record(run(1));
        down.record(run(2));
        EXPECT_FALSE(down.flush(15000));
    } // the program ends with two runs waiting

    // Run 1 reached the store some other way meanwhile (a delivery cut off
    // between the store's commit and the outbox's removal).
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error));
        RunRecord first = run(1);
        ASSERT_EQ(store.append(first, &error), ResultsStore::Append::Added);
    }

    ResultsRecorder next(url, outbox);
    next.record(run(3));
    EXPECT_TRUE(next.flush(15000));
    EXPECT_EQ(storedIds(url), (std::vector<QString>{run(1).runId, run(2).runId, run(3).runId}));
}

// A row that does not read as a run (a later version's, or damaged) stays
// in the outbox, counted as waiting, and holds up none of the runs after it.
TEST(ResultsRecorder, AnUnreadableRowInTheOutboxHoldsUpNothing) {
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    {
        ResultsRecorder down(dir.filePath(QStringLiteral("missing/results.sqlite")), outbox);
        down.record(run(1));
        EXPECT_FALSE(down.flush(15000));
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tamper"));
        db.setDatabaseName(outbox);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            QStringLiteral("UPDATE outbox SET run = '{\"run_id\":' WHERE run_id = 'recorded-1'")));
        ASSERT_TRUE(query.exec(
            QStringLiteral("INSERT INTO outbox (run_id, run) VALUES ('x', 'not a run')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tamper"));

    ResultsRecorder next(url, outbox);
    next.record(run(2));
    next.record(run(3));
    EXPECT_FALSE(next.flush(15000)); // the two unreadable rows still wait
    EXPECT_EQ(next.waiting(), 2);
    EXPECT_EQ(storedIds(url), (std::vector<QString>{run(2).runId, run(3).runId}));
}

// A program ended (killed, the power cut) with a run in the outbox whose
// report block it was about to write, or had just written. The next
// recorder in the folder looks for the block at the file's end and appends
// it only when it is not there; the run then goes to the store, once.
struct CutOffBlock {
    const char* name;
    bool blockInFile; // the block made it to the file before the end
    int blocksAfter;  // blocks other runs appended after it since
    bool folderGone;  // the report's folder is no more
    int blocksWanted; // the block's copies in the file at the end
};

class FinishedBlocks : public ::testing::TestWithParam<CutOffBlock> {};

TEST_P(FinishedBlocks, AreWrittenOnceAndTheirRunsDeliveredOnce) {
    const CutOffBlock c = GetParam();
    QTemporaryDir dir;
    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    const QString folder = dir.filePath(QStringLiteral("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString report = folder + QStringLiteral("/261218.txt");
    const QByteArray block = "\r\n测定时间 2026-12-18 10:31 channel 1 137.52 137.61\r\n\r\n\r\n";
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\r\nan earlier block\r\n\r\n\r\n");
    if (c.blockInFile)
        file.write(block);
    for (int n = 0; n < c.blocksAfter; ++n)
        file.write(QStringLiteral("\r\nblock %1 of another run\r\n\r\n\r\n").arg(n).toUtf8());
    file.close();

    RunRecord cut = run(1);
    cut.reportFile = report;
    cut = stationSigned(cut);
    {
        Outbox outbox(dir.filePath(kOutboxFile));
        QString error;
        ASSERT_TRUE(outbox.putBeforeBlock(cut, report, block, &error)) << error.toStdString();
        // A run whose block is unsettled is not delivered meanwhile.
        EXPECT_FALSE(outbox.oldest(&error));
        EXPECT_EQ(outbox.waiting(&error), 1);
    }
    if (c.folderGone) {
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }

    ResultsRecorder recorder(url, dir.filePath(kOutboxFile));
    EXPECT_TRUE(recorder.flush(15000));
    EXPECT_EQ(recorder.blocksFinished(), c.blockInFile || c.folderGone ? 0 : 1);
    QFile after(report);
    const QByteArray bytes = after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray();
    EXPECT_EQ(bytes.count(block), c.blocksWanted);
    const std::vector<RunRecord> stored = storedRuns(url);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].runId, cut.runId);
    // A block that could not be written is not named in the run.
    EXPECT_EQ(stored[0].reportFile, c.folderGone ? QString() : report);
    EXPECT_EQ(recorder.waiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(ResultsRecorder, FinishedBlocks,
                         ::testing::Values(CutOffBlock{"NotWritten", false, 0, false, 1},
                                           CutOffBlock{"WrittenLast", true, 0, false, 1},
                                           CutOffBlock{"WrittenThenOthers", true, 40, false, 1},
                                           CutOffBlock{"NotWrittenOthersSince", false, 40, false,
                                                       1},
                                           CutOffBlock{"FolderGone", false, 0, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The station's own path: a result's run is in the outbox, unsettled, from
// under the report file's lock until its block is whole, then delivered.
TEST(ResultsRecorder, AResultsRunIsInTheOutboxBeforeItsBlockIsWritten) {
    QTemporaryDir dir;
    const QString url = dir.filePath(QStringLiteral("missing/results.sqlite"));
    ResultsRecorder recorder(url, dir.filePath(kOutboxFile));
    RunRecord r = run(1);
    const QString report = dir.filePath(QStringLiteral("261218.txt"));
    r.reportFile = report;
    std::optional<RunRecord> boxed;
    std::optional<bool> pendingWhileWriting;
    QString error;
    Outbox look(dir.filePath(kOutboxFile));
    // Watch the file from another writer's side: the lock is held, so this
    // append waits until the block is whole, and then sees the run settled.
    EXPECT_EQ(recorder.writeReportOf(r, report, "\r\nblock\r\n", boxed),
              ReportWriteResult::Written);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->reportFile, report);
    EXPECT_EQ(appendReport(report, "\r\nnext\r\n",
                           [&] {
                               pendingWhileWriting = look.blockPending(r.runId, &error);
                               return true;
                           }),
              ReportWriteResult::Written);
    EXPECT_EQ(pendingWhileWriting, std::optional<bool>(false));
    EXPECT_TRUE(look.oldest(&error)); // released for delivery

    // A block that cannot be written: the run is kept, naming no report.
    RunRecord second = run(2);
    const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/261218.txt"));
    second.reportFile = nowhere;
    EXPECT_EQ(recorder.writeReportOf(second, nowhere, "\r\nblock\r\n", boxed),
              ReportWriteResult::CreateFailed);
    EXPECT_FALSE(boxed); // not taken: the caller records it as any run
}

TEST(ResultsRecorder, AnUnreachableServerNeitherBlocksNorLosesARun) {
    QTemporaryDir dir;
    // Nothing listens on port 1.
    ResultsRecorder recorder(QStringLiteral("postgresql://zelv@127.0.0.1:1/lab"),
                             dir.filePath(kOutboxFile));
    QSignalSpy unavailable(&recorder, &ResultsRecorder::storeUnavailable);
    recorder.record(run(1));
    EXPECT_FALSE(recorder.flush(15000));
    EXPECT_EQ(recorder.waiting(), 1);
    ASSERT_EQ(unavailable.count(), 1);
    EXPECT_FALSE(unavailable.first().first().toString().isEmpty());
}

} // namespace

namespace {
TEST(ResultsRecorder, EachResultLandsWholeInTheDropFolderOnce) {
    QTemporaryDir dir;
    const QString drop = dir.filePath(QStringLiteral("lims"));
    ASSERT_TRUE(QDir().mkpath(drop));
    ResultsRecorder recorder(dir.filePath(QStringLiteral("results.sqlite")),
                             dir.filePath(kOutboxFile));
    recorder.setDropFolder(drop);
    RunRecord stopped = run(2);
    stopped.endReason = RunRecord::kEndStopped;
    recorder.record(run(1));
    recorder.record(stopped);
    recorder.record(run(1)); // the same run again is not a new result
    ASSERT_TRUE(recorder.flush(15000));

    // Only the run with a result, under its run id, and nothing half-written.
    EXPECT_EQ(QDir(drop).entryList(QDir::Files | QDir::Hidden),
              QStringList{run(1).runId + QStringLiteral(".csv")});
    QFile file(QDir(drop).filePath(run(1).runId + QStringLiteral(".csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // header, row, and the empty rest after the last CR LF
    EXPECT_TRUE(lines[0].startsWith("run_id,recorded_at,"));
    EXPECT_TRUE(lines[1].startsWith(run(1).runId.toUtf8() + ','));
    EXPECT_TRUE(lines[2].isEmpty());
}

// Signatures go the runs' way: into the outbox at once, to the store in order
// once it can be reached, each once. With LIMS files held for approval a
// run's file appears when it is approved, saying so; a signature the store
// refuses leaves the outbox with a notice.
TEST(ResultsRecorder, SignaturesWaitForTheStoreAndAnApprovalReleasesTheLimsFile) {
    QTemporaryDir dir;
    const QString storeFolder = dir.filePath(QStringLiteral("server"));
    const QString url = storeFolder + QStringLiteral("/results.sqlite");
    const QString drop = dir.filePath(QStringLiteral("lims"));
    ASSERT_TRUE(QDir().mkpath(drop));
    ASSERT_TRUE(QDir().mkpath(storeFolder));
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error));
        Accounts accounts(store);
        Account root;
        ASSERT_TRUE(accounts.add(std::nullopt, "root", "Root", Role::Admin, "pw").ok());
        ASSERT_TRUE(accounts.signIn("root", "pw", &root).ok());
        ASSERT_TRUE(accounts.add(root, "rev", "Rev Iewer", Role::Reviewer, "pw").ok());
    }
    const auto signature = [](const char* by, const RunRecord& run, Meaning meaning) {
        ChainEvent e = newChainEvent(ChainEvent::kSignature, QString::fromLatin1(by));
        e.runId = run.runId;
        e.meaning = meaningName(meaning);
        return e;
    };
    RunRecord measured = run(1);
    measured.operatorName = QStringLiteral("op");
    {
        ResultsRecorder recorder(url, dir.filePath(kOutboxFile), drop);
        recorder.setLimsAfterApproval(true);
        recorder.record(measured);
        ASSERT_TRUE(recorder.flush(15000));
        EXPECT_TRUE(QDir(drop).isEmpty()) << "the file waits for the approval";
    }
    // The store goes away while the reviewer signs.
    ASSERT_TRUE(QDir().rename(storeFolder, storeFolder + QStringLiteral(".away")));
    ResultsRecorder recorder(url, dir.filePath(kOutboxFile), drop);
    recorder.setLimsAfterApproval(true);
    QSignalSpy delivered(&recorder, &ResultsRecorder::eventDelivered);
    QSignalSpy refused(&recorder, &ResultsRecorder::eventRefused);
    recorder.recordEvents({signature("rev", measured, Meaning::Reviewed),
                           signature("rev", measured, Meaning::Approved),
                           signature("op", measured, Meaning::Approved)});
    EXPECT_FALSE(recorder.flush(15000));
    EXPECT_EQ(recorder.waitingEvents(), 3);
    EXPECT_TRUE(QDir(drop).isEmpty());

    ASSERT_TRUE(QDir().rename(storeFolder + QStringLiteral(".away"), storeFolder));
    recorder.recordEvents({}); // nothing new; the retry timer would do the same later
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delivered.count() == 2 && refused.count() == 1; }, 20000));
    ASSERT_TRUE(recorder.flush(15000));
    EXPECT_EQ(recorder.waitingEvents(), 0);
    EXPECT_EQ(delivered.at(0).at(0).value<ChainEvent>().meaning, QStringLiteral("reviewed"));
    EXPECT_TRUE(refused.at(0).at(1).toString().contains(QLatin1String("may not sign")));

    QFile file(QDir(drop).filePath(measured.runId + QStringLiteral(".csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(",hash,review_state,approved_by,approved_at\r"));
    EXPECT_TRUE(lines[1].contains(",approved,rev,")) << lines[1].toStdString();

    ResultsStore store;
    QString error;
    ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error));
    const ResultsStore::Verdict verdict = store.verify(&error);
    EXPECT_TRUE(verdict.whole);
    // The row where signed records begin, two accounts, the row where signed
    // runs begin, the run, two signatures.
    EXPECT_EQ(verdict.rows, 1 + 2 + 1 + 1 + 2);
}
} // namespace

// A result frame may carry a flow time that is not a number (a damaged
// frame). Its record must still go through the outbox to the store whole and
// verify there, and the runs after it must not wait behind it.
TEST(ResultsRecorder, ARunWithADamagedFlowTimeIsStoredWholeAndBlocksNothing) {
    QTemporaryDir dir;
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path())); // the report goes to the current folder
    StationSettings settings;
    settings.setTubeFileFolder(dir.path());
    LinkSupervisor link;
    // The link hands frames on once its table holds all six units.
    std::vector<std::unique_ptr<MeasuringUnit>> units;
    for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
        units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
        link.registerUnit(units.back().get());
    }
    MeasuringUnit& unit = *units.front();
    std::optional<RunRecord> damaged;
    QObject::connect(&unit, &MeasuringUnit::runEnded, &unit, [&](MeasuringUnit::RunEnd how) {
        damaged = recordOfRun(unit, how, settings, true);
        announceFailedChecks(unit, *damaged);
    });
    UnitRecord parameters;
    parameters.m_mode = 1;
    parameters.m_tubeNo = 8;
    parameters.m_sampleNo = 12;
    parameters.m_sampleWeight = 0.25f;
    parameters.m_blankTime = 100.0f;
    parameters.m_measureCount = 3;
    unit.start(parameters, QStringLiteral("8"));
    const std::vector<std::uint8_t> frame =
        encodeResultFrame(1, 3, {138.0f, std::numeric_limits<float>::quiet_NaN(), 138.1f});
    link.handleBlock(
        QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
    ASSERT_TRUE(QDir::setCurrent(home));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->endReason, RunRecord::kEndResult);
    // The flow times end where the damaged one was, as a store keeps them;
    // the repeatability check saw it and fails without a figure.
    EXPECT_EQ(damaged->times, std::vector<float>{138.0f});
    ASSERT_FALSE(damaged->checks.empty());
    EXPECT_EQ(damaged->checks.front().name, QStringLiteral("repeatability"));
    EXPECT_FALSE(damaged->checks.front().ok);
    EXPECT_FALSE(damaged->checks.front().value);
    EXPECT_TRUE(unit.log().contains(QStringLiteral("流出时间无效")));

    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    ResultsRecorder recorder(url, dir.filePath(kOutboxFile));
    QSignalSpy delivered(&recorder, &ResultsRecorder::delivered);
    recorder.record(*damaged);
    recorder.record(run(2));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return delivered.count() == 2 && recorder.waiting() == 0; }, 15000));
    EXPECT_EQ(storedIds(url), (std::vector<QString>{damaged->runId, run(2).runId}));

    QString error;
    ResultsStore store;
    ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error)) << error.toStdString();
    std::optional<RunRecord> stored;
    store.select(
        {},
        [&](const RunRecord& r) {
            if (r.runId == damaged->runId)
                stored = r;
            return true;
        },
        &error);
    ASSERT_TRUE(stored);
    stored->previousHash.clear();
    stored->hash.clear();
    // Signed by the station as it was recorded.
    EXPECT_EQ(stationSignatureProblem(*stored), QString());
    stored->stationKey.clear();
    stored->stationSignature.clear();
    EXPECT_EQ(*stored, *damaged);
    EXPECT_TRUE(store.verify(&error).whole) << error.toStdString();
}

namespace {
// A run changed while it waits in the outbox (a file anyone with access to
// the folder can edit) is not delivered: the recorder says so, the run stays
// in the outbox for inspection, and the runs after it go on.
class ChangedOutboxEntry : public ::testing::TestWithParam<const char*> {};

TEST_P(ChangedOutboxEntry, IsKeptBackAndNamedWhileTheOthersGoOn) {
    struct Case {
        const char* what;
        std::function<RunRecord(RunRecord)> change; // the run as the outbox now holds it
    };
    const QTemporaryDir keys;
    const auto foreignSigned = [&keys](RunRecord r) {
        StationKeys foreign(keys.filePath(QStringLiteral("foreign")));
        QString error;
        EXPECT_TRUE(foreign.sign(r, &error)) << error.toStdString();
        return r;
    };
    const Case cases[] = {
        {"its result changed",
         [](RunRecord r) {
             r.result = 0.5555f;
             return r;
         }},
        {"credited to another operator",
         [](RunRecord r) {
             r.operatorName = QStringLiteral("someone-else");
             return r;
         }},
        {"its signature removed",
         [](RunRecord r) {
             r.stationKey.clear();
             r.stationSignature.clear();
             return r;
         }},
        {"changed and signed again with another key",
         [&](RunRecord r) {
             r.result = 0.5555f;
             return foreignSigned(r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestStore store(QString::fromLatin1(GetParam()));
        SKIP_WITHOUT(store);
        QTemporaryDir dir;
        const QString outbox = dir.filePath(kOutboxFile);
        StationKeys station(keys.path());
        RunRecord waiting = run(1);
        waiting.result = 0.6792f;
        QString error;
        ASSERT_TRUE(station.sign(waiting, &error)) << error.toStdString();
        {
            // Left by a program that could not reach the store, then edited.
            Outbox box(outbox);
            ASSERT_TRUE(box.put(c.change(waiting), &error)) << error.toStdString();
        }
        ResultsRecorder recorder(store.url(), outbox);
        recorder.setStationKeyFolder(keys.path());
        QSignalSpy held(&recorder, &ResultsRecorder::runHeld);
        QSignalSpy delivered(&recorder, &ResultsRecorder::delivered);
        recorder.record(run(2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.count() == 1 && delivered.count() == 1; },
                                    15000));
        EXPECT_EQ(held.first().at(0).value<RunRecord>().runId, waiting.runId);
        EXPECT_FALSE(recorder.flush(15000)); // it still waits
        EXPECT_EQ(recorder.waiting(), 1);
        EXPECT_EQ(held.count(), 1); // said once
        EXPECT_EQ(storedIds(store.url()), std::vector<QString>{run(2).runId});
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, ChangedOutboxEntry, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
} // namespace
