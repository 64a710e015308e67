// The recorder under the faults of a lab's network and disks: a store that
// never answers, one that freezes mid-delivery, a history wiped behind the
// programs' backs, and a LIMS folder that is missing or full. Every run is
// in the outbox the moment it ends, whatever the store does, and nothing is
// lost or hidden.
#include "TcpRelay.h"
#include "TestStores.h"
#include "core/results/Outbox.h"
#include "core/results/ResultsRecorder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/mount.h>

namespace {

RunRecord result(int n) {
    return resultRun(QStringLiteral("fault"), n);
}

std::string names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
}

int outboxRows(const QString& path) {
    QString error;
    Outbox box(path);
    return box.waiting(&error);
}

// The test cluster's URL with its host and port replaced by the relay's.
QString throughRelay(const QString& url, const TcpRelay& relay) {
    QUrl through(url);
    through.setHost(QStringLiteral("127.0.0.1"));
    through.setPort(relay.port());
    return through.toString();
}

TEST(RecorderFaults, AStoreThatNeverAnswersHoldsNoRunOutOfTheOutbox) {
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    TcpRelay silent; // accepts, never answers
    auto recorder = std::make_unique<ResultsRecorder>(
        QStringLiteral("postgresql://zelv@127.0.0.1:%1/lab").arg(silent.port()), outbox);
    for (int n = 1; n <= 6; ++n) {
        recorder->record(result(n));
        // On the disk before record() returns, with the store still hanging.
        EXPECT_EQ(outboxRows(outbox), n);
    }
    EXPECT_FALSE(recorder->flush(500));
    // Ending does not wait for the store; the runs stay for the next program.
    recorder.reset();
    EXPECT_EQ(outboxRows(outbox), 6);
}

TEST(RecorderFaults, AServerThatFreezesMidDeliveryIsCutOffAndCaughtUpWith) {
    TestStore store(QStringLiteral("postgres"));
    SKIP_WITHOUT(store);
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    const int serverPort = QUrl(store.url()).port();
    TcpRelay relay(serverPort);
    const RelayedPassFile passFile(dir.path(), serverPort);
    ResultsRecorder recorder(throughRelay(store.url(), relay), outbox);
    QSignalSpy delivered(&recorder, &ResultsRecorder::delivered);
    QSignalSpy unavailable(&recorder, &ResultsRecorder::storeUnavailable);
    recorder.record(result(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.count() == 1; }, 15000));

    relay.freeze(true);
    recorder.record(result(2));
    recorder.record(result(3));
    EXPECT_EQ(outboxRows(outbox), 2);
    // The delivery hangs on the silent connection until the recorder cuts it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return unavailable.count() == 1; },
                                ResultsRecorder::kStoreCallLimitMs + 10000));
    EXPECT_EQ(outboxRows(outbox), 2);

    relay.freeze(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return delivered.count() == 3 && recorder.waiting() == 0; }, 30000));
    ResultsStore check;
    QString error;
    ASSERT_TRUE(check.open(*StoreLocation::parse(store.url(), &error), &error))
        << error.toStdString();
    const ResultsStore::Verdict verdict = check.verify(&error);
    EXPECT_TRUE(verdict.whole);
    // The row where station-signed runs begin, and the three runs.
    EXPECT_EQ(verdict.rows, 4);
}

class WipedHistory : public ::testing::TestWithParam<const char*> {};

// TRUNCATE is refused like UPDATE and DELETE. A history wiped anyway (with
// the guards removed, or the store replaced) verifies as a chain of its own;
// the witness every recording program keeps tells.
TEST_P(WipedHistory, IsReportedByTheRecorderAndByVerify) {
    TestStore store(QString::fromLatin1(GetParam()));
    SKIP_WITHOUT(store);
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    {
        ResultsRecorder recorder(store.url(), outbox);
        for (int n = 1; n <= 3; ++n)
            recorder.record(result(n));
        ASSERT_TRUE(recorder.flush(15000));
    }
    QString head;
    {
        ResultsStore opened;
        QString error;
        ASSERT_TRUE(opened.open(*StoreLocation::parse(store.url(), &error), &error));
        head = opened.head(&error)->hash;
    }
    const auto verify = [&](const QStringList& extra) {
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(ZELV_RESULTS_PATH),
                   QStringList{QStringLiteral("--db"), store.url(), QStringLiteral("verify")} +
                       extra);
        EXPECT_TRUE(tool.waitForFinished(60000));
        return std::make_pair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()));
    };
    EXPECT_EQ(verify({}).first, 0);
    EXPECT_EQ(verify({QStringLiteral("--expect"), head}).first, 0);

    if (store.postgres()) {
        EXPECT_NE(store.raw(QStringLiteral("TRUNCATE runs")), QString());
        ASSERT_EQ(store.raw(QStringLiteral("ALTER TABLE runs DISABLE TRIGGER USER; TRUNCATE runs")),
                  QString());
    } else {
        ASSERT_EQ(store.raw(QStringLiteral("DROP TRIGGER runs_no_delete; DELETE FROM runs")),
                  QString());
    }
    // A new program records on, and says the history is gone.
    {
        ResultsRecorder recorder(store.url(), outbox);
        QSignalSpy broken(&recorder, &ResultsRecorder::historyBroken);
        recorder.record(result(4));
        ASSERT_TRUE(recorder.flush(15000));
        ASSERT_EQ(broken.count(), 1);
        const auto check = broken.first().first().value<WitnessCheck>();
        EXPECT_EQ(check.position, -1);
        EXPECT_EQ(check.seen.rows, 4); // three runs after the row where signed runs begin
        EXPECT_EQ(check.seen.hash, head);
    }
    const auto [status, text] = verify({});
    EXPECT_EQ(status, 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("NOT WHOLE"))) << text.toStdString();
    EXPECT_EQ(verify({QStringLiteral("--expect"), head}).first, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, WipedHistory, ::testing::Values("sqlite", "postgres"));

// A LIMS folder that is missing, or on a full disk: no file, not even an
// empty one, under a final name; the operator is told; the runs wait and
// land once the folder works again. A run the store took before a kill gets
// its file from the next program.
TEST(RecorderFaults, LimsFilesWaitForAFolderThatFailsAndLandWhole) {
    QTemporaryDir dir;
    const QString outbox = dir.filePath(kOutboxFile);
    const QString url = dir.filePath(QStringLiteral("results.sqlite"));
    const QString drop = dir.filePath(QStringLiteral("lims"));
    {
        ResultsRecorder recorder(url, outbox, drop); // the folder is not there yet
        QSignalSpy failed(&recorder, &ResultsRecorder::dropFailed);
        recorder.record(result(1));
        recorder.record(result(2));
        EXPECT_FALSE(recorder.flush(15000));
        EXPECT_EQ(recorder.waiting(), 0);
        EXPECT_EQ(recorder.waitingForLims(), 2);
        EXPECT_EQ(failed.count(), 1);
    }
    // Run 3 reached the store, and the program was killed before the outbox
    // let it go.
    {
        Outbox box(outbox);
        QString error;
        RunRecord third = stationSigned(result(3));
        ASSERT_TRUE(box.put(third, &error));
        ResultsStore store;
        ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error));
        ASSERT_EQ(store.append(third, &error), ResultsStore::Append::Added);
    }
    ASSERT_TRUE(QDir().mkpath(drop));
    ResultsRecorder next(url, outbox, drop);
    EXPECT_TRUE(next.flush(15000));
    EXPECT_EQ(names(drop), "fault-1.csv fault-2.csv fault-3.csv");
}

TEST(RecorderFaults, AFullDiskLeavesNoEmptyLimsFile) {
    QTemporaryDir dir;
    const QString drop = dir.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(drop));
    if (::mount("tmpfs", QFile::encodeName(drop).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount(path.constData()); }
    } unmount{QFile::encodeName(drop)};
    {
        QFile filler(QDir(drop).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QString outbox = dir.filePath(kOutboxFile);
    ResultsRecorder recorder(dir.filePath(QStringLiteral("results.sqlite")), outbox, drop);
    QSignalSpy failed(&recorder, &ResultsRecorder::dropFailed);
    recorder.record(result(1));
    EXPECT_FALSE(recorder.flush(15000));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(recorder.waitingForLims(), 1);
    EXPECT_EQ(names(drop), "filler");

    // Room again: the waiting file lands whole.
    ASSERT_TRUE(QFile::remove(QDir(drop).filePath(QStringLiteral("filler"))));
    recorder.setDropFolder(drop);
    EXPECT_TRUE(recorder.flush(15000));
    QFile file(QDir(drop).filePath(QStringLiteral("fault-1.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("fault-1,"));
}

} // namespace
