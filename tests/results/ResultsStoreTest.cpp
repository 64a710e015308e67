// The results store on both databases: rows kept exactly, each run once, a
// chain that names the row someone changed or removed, the filters, the
// schema's version, appends from two connections at once, batches of appends,
// and the recorded run behind a report block.
#include "core/results/ResultsStore.h"
#include "TestStores.h"

#include <QThread>
#include <bit>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace {

// Builds the run for number n, the same one each time, so a test can store it now and build it
// again later to compare. The fields cycle at different rates: n = 3 gives run-0003 on day 13,
// unit 4, tube 009 and a blank without a sample number, while n = 5 gives day 10, unit 6, tube 009
// and sample 00000105. The lists of runs expected by the filter test are worked out from these
// cycles, so changing one changes them too.
RunRecord sampleRun(int n) {
    RunRecord r;
    r.runId = QStringLiteral("run-%1").arg(n, 4, 10, QLatin1Char('0'));
    r.recordedAt =
        QStringLiteral("2026-12-%1T08:15:30.250Z").arg(10 + n % 5, 2, 10, QLatin1Char('0'));
    r.host = QStringLiteral("lab-pc \"A\", bench 2");
    r.port = QStringLiteral("COM1");
    r.unit = 1 + n % 6;
    r.method = 1;
    r.mode = n % 4 == 3 ? QStringLiteral("blank") : QStringLiteral("sample");
    r.tube = QStringLiteral("%1").arg(8 + n % 2, 3, 10, QLatin1Char('0'));
    r.sample = r.mode == QLatin1String("sample")
                   ? QStringLiteral("%1").arg(100 + n, 8, 10, QLatin1Char('0'))
                   : QString();
    r.blankTime = 95.123f;
    r.weight = 0.2501f;
    r.warmups = {137.1f, 137.9f};
    // Dividing by 7 gives a fraction with no short decimal form, about 138.642857 for n = 1, so a
    // store that rounded its figures would show up in the bitwise comparison.
    r.times = {137.5f, 138.0f, 138.5f + float(n) / 7.0f};
    r.average = 138.01f;
    r.relativeViscosity = 1.4526316f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    r.reportFile = QStringLiteral("/data/报告/241215.txt");
    r.reportMinute = QStringLiteral("2024-12-15 09:30");
    r.programVersion = QStringLiteral("1.2");
    r.operatorName = QStringLiteral("张工");
    return r;
}

// Runs each test once per database named at the foot of the suite, with m_store as the open store
// and m_test as the database under it.
class ResultsStoreTest : public StoreTest {
protected:
    // Appends to a local copy because append writes the chain hashes into the record it is given.
    // A failed ASSERT leaves only this helper, so the calling test still runs on to its own
    // checks.
    void add(int n) {
        RunRecord run = sampleRun(n);
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    // Collects run ids in the order select hands the rows over, so comparing the result checks
    // sorting as well as matching. EXPECT is used because ASSERT can't stand in a function that
    // returns a value.
    std::vector<QString> ids(const RunFilter& filter) {
        std::vector<QString> found;
        QString error;
        EXPECT_TRUE(m_store.select(
            filter,
            [&](const RunRecord& r) {
                found.push_back(r.runId);
                return true;
            },
            &error))
            << error.toStdString();
        return found;
    }
    // Lets a tamperer change rows: the database's own refusal goes first.
    void dropGuards() {
        // PostgreSQL has one trigger to switch off, while SQLite has one for updates and one for
        // deletions; both must go, as the tampering cases do both.
        const QString error = m_test->raw(
            m_test->postgres()
                ? QStringLiteral("ALTER TABLE runs DISABLE TRIGGER runs_append_only")
                : QStringLiteral("DROP TRIGGER runs_no_update; DROP TRIGGER runs_no_delete"));
        ASSERT_EQ(error, QString());
    }
};

TEST_P(ResultsStoreTest, KeepsEveryFieldExactlyAndEachRunOnce) {
    RunRecord run = sampleRun(1);
    // These are fields sampleRun leaves unset, filled here so that the comparison of the whole
    // record covers them as well.
    run.kValue = 87.65f;
    run.polymerisation = 2243.31f;
    run.corrects = QStringLiteral("run-0000");
    run.correctionReason = QStringLiteral("称量错误, 重算");
    // The limit is text, since a control's is a range and not one number. The last check has no
    // measured value, which must come back as absent and not as zero.
    run.checks = {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("0.2")},
                  {QStringLiteral("blank_age"), true, 3.5, QStringLiteral("24")},
                  {QStringLiteral("control"), false, std::nullopt, QStringLiteral("0.65±0.01")}};
    QString error;
    ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    // The first row has no row before it, so it is chained to kGenesisHash. Append has put both
    // hashes into the caller's record.
    EXPECT_EQ(run.previousHash, kGenesisHash);
    EXPECT_EQ(run.hash, run.chainHash(kGenesisHash));

    const std::optional<RunRecord> back = m_store.find(run.runId, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, run);
    // Bit for bit, through the database's double columns.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->times[2]),
              std::bit_cast<std::uint32_t>(run.times[2]));

    // This record lacks the K value, the correction and the checks of the first one, yet it counts
    // as already there: different contents under the same run id don't make a second run.
    RunRecord again = sampleRun(1);
    EXPECT_EQ(m_store.append(again, &error), ResultsStore::Append::AlreadyThere);
    EXPECT_EQ(m_store.count({}, &error), 1);

    // The extremes a damaged frame can bring, through the store and through
    // the JSON the outbox keeps: the largest float, the smallest one.
    RunRecord extreme = sampleRun(2);
    // Each float fits a double exactly, but only if enough digits are written: about 3.4e38 and
    // 1.4e-45 are where a fixed number of decimals would fail.
    extreme.times = {std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                     138.0f};
    extreme.warmups = {std::numeric_limits<float>::lowest()};
    extreme.average = std::numeric_limits<float>::max();
    ASSERT_EQ(m_store.append(extreme, &error), ResultsStore::Append::Added) << error.toStdString();
    const std::optional<RunRecord> stored = m_store.find(extreme.runId, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    EXPECT_EQ(*stored, extreme);
    const std::optional<RunRecord> fromJson = RunRecord::fromJson(extreme.toJson());
    ASSERT_TRUE(fromJson);
    EXPECT_EQ(*fromJson, extreme);
}

TEST_P(ResultsStoreTest, TheDatabaseItselfRefusesChangesAndRemovals) {
    add(1);
    for (const char* sql : {"UPDATE runs SET weight = 0.3", "DELETE FROM runs"}) {
        // raw gives back the database's error text, empty when the statement went through. The
        // statements have no WHERE, so they aim at the whole table.
        const QString refusal = m_test->raw(QString::fromLatin1(sql));
        EXPECT_TRUE(refusal.contains(QLatin1String("only ever added")))
            << sql << ": " << refusal.toStdString();
    }
    QString error;
    // The refusal alone is not enough: the count shows the row is still there, and verify that its
    // contents still match its hash.
    EXPECT_EQ(m_store.count({}, &error), 1);
    EXPECT_TRUE(m_store.verify(&error).whole);
}

// What someone does to the rows behind the program's back, and the row and
// problem verify names.
struct Tampering {
    const char* name;
    const char* sql; // FORGED: row 3's hash as its forger would compute it
    // The seq that verify reports, or 0 when the chain is whole.
    qint64 brokenRow;
    // Differs from brokenRow after a removal: with row 3 gone, the missing seq is 3, but the run
    // named is run 4, the first one found after the gap.
    int brokenRun; // the run id's number of the row named
    const char* problem;
};

// Gives each case a fresh database with five rows, tampers with it past the triggers and compares
// the verdict. The last case drops the triggers but changes nothing, so a verify that always
// complained would fail too.
TEST_P(ResultsStoreTest, VerifyNamesTheFirstRowChangedOrRemoved) {
    const Tampering cases[] = {
        {"a figure changed", "UPDATE runs SET result = 0.41 WHERE seq = 3", 3, 3, "changed"},
        {"a row removed", "DELETE FROM runs WHERE seq = 3", 3, 4, "removed"},
        {"the first row removed", "DELETE FROM runs WHERE seq = 1", 1, 2, "removed"},
        // A tamperer who also recomputes the changed row's own hash is
        // caught by the next row.
        {"a row rewritten with its hash",
         "UPDATE runs SET weight = 0.30000001192092896, hash = 'FORGED' WHERE seq = 3", 4, 4,
         "removed or changed"},
        {"nothing", "", 0, 0, ""},
    };
    for (const Tampering& c : cases) {
        SCOPED_TRACE(c.name);
        // The store lets go of the old database before the assignment below destroys it. A new one
        // is needed because the last case left its rows damaged and its triggers gone.
        m_store.close();
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        open(m_store);
        for (int n = 1; n <= 5; ++n)
            add(n);
        QString error;
        RunRecord third = *m_store.find(QStringLiteral("run-0003"), &error);
        third.weight = 0.3f; // stored as the double nearest 0.3f, as in the SQL below
        // Row 3 keeps its link to row 2 and gets a hash that fits its new weight, so by itself it
        // looks right. Row 4 still holds row 3's old hash as its previous one, which is why the
        // break is expected at 4.
        const QString forged = third.chainHash(third.previousHash);
        dropGuards();
        if (*c.sql) {
            // The replacement does nothing in statements without the placeholder. An empty answer
            // shows the tampering really took place, without which the verdict would prove
            // nothing.
            ASSERT_EQ(
                m_test->raw(QString::fromLatin1(c.sql).replace(QLatin1String("FORGED"), forged)),
                QString());
        }
        // A broken chain is a finding and not a failure to read, so the error stays empty even
        // when the verdict is not whole.
        const ResultsStore::Verdict verdict = m_store.verify(&error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(verdict.whole, c.brokenRow == 0);
        EXPECT_EQ(verdict.brokenRow, c.brokenRow);
        if (c.brokenRow) {
            EXPECT_EQ(verdict.brokenRunId, sampleRun(c.brokenRun).runId);
            EXPECT_TRUE(verdict.problem.contains(QLatin1String(c.problem)))
                << verdict.problem.toStdString();
        }
    }
}

TEST_P(ResultsStoreTest, FiltersSelectByTubeSampleUnitModeAndDate) {
    for (int n = 1; n <= 8; ++n)
        add(n);
    struct Case {
        const char* name;
        RunFilter filter;
        // Run numbers in the order the rows must come, not just as a set.
        std::vector<int> runs;
    };
    RunFilter byTube;
    byTube.tube = QStringLiteral("9"); // a bare number matches "009"
    RunFilter bySample;
    // Stored as 00000105, so the bare number has to match despite the leading zeros; run 5 is 100
    // + 5.
    bySample.sample = QStringLiteral("105");
    RunFilter byUnit;
    // The unit is 1 + n % 6, so 3 comes from n = 2 and n = 8.
    byUnit.unit = 3;
    RunFilter blanks;
    blanks.mode = QStringLiteral("blank");
    RunFilter byDate; // run n is recorded on day 10 + n % 5
    byDate.from = QDate(2026, 12, 12);
    // Both days count: the 12th brings runs 2 and 7, the 13th runs 3 and 8, though these were
    // recorded after midnight, at 08:15.
    byDate.to = QDate(2026, 12, 13);
    RunFilter newestTwo;
    // Newest means last appended, not latest by date: run 4 carries day 14 and run 8 only day 13,
    // yet 8 and 7 are expected.
    newestTwo.newestFirst = true;
    newestTwo.limit = 2;
    RunFilter page;
    page.limit = 3;
    // Skips runs 1 to 3 in the oldest-first order, so the page starts at 4.
    page.offset = 3;
    const Case cases[] = {
        {"tube", byTube, {1, 3, 5, 7}},
        {"sample", bySample, {5}},
        {"unit", byUnit, {2, 8}},
        {"mode", blanks, {3, 7}},
        {"dates", byDate, {2, 3, 7, 8}},
        {"newest first, a page", newestTwo, {8, 7}},
        {"a page further on", page, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<QString> expected;
        for (int n : c.runs)
            expected.push_back(sampleRun(n).runId);
        EXPECT_EQ(ids(c.filter), expected) << c.name;
    }
    QString error;
    // Counting takes the same filter as selecting and must agree with the four tube rows above.
    EXPECT_EQ(m_store.count(byTube, &error), 4);
}

TEST_P(ResultsStoreTest, OpensItsOwnSchemaAgainAndRefusesANewerOne) {
    add(1);
    ResultsStore second;
    open(second); // migrating an up-to-date store changes nothing
    QString error;
    EXPECT_EQ(second.count({}, &error), 1);
    second.close();

    m_store.close();
    // A version higher than the program's own stands for a database that a later program has
    // migrated.
    ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO schema_version (version) VALUES (99)")),
              QString());
    // Opened by hand because here the refusal is the expected outcome, and its message must name
    // the version found.
    const auto location = StoreLocation::parse(m_test->url(), &error);
    EXPECT_FALSE(second.open(*location, &error));
    EXPECT_TRUE(error.contains(QLatin1String("version 99"))) << error.toStdString();
}

TEST_P(ResultsStoreTest, AppendsFromTwoConnectionsAtOnceKeepOneChain) {
    constexpr int kEach = 25;
    // Opens a store of its own inside the thread that uses it, so the two writers share only the
    // database. It reports failure by its return value, and the test judges both once they are
    // done.
    auto writer = [this](int first) {
        ResultsStore store;
        QString error;
        const auto location = StoreLocation::parse(m_test->url(), &error);
        if (!store.open(*location, &error))
            return false;
        // The callers start at 1000 and 2000, so with 25 runs each the ids never meet and every
        // append must be Added.
        for (int n = first; n < first + kEach; ++n) {
            RunRecord run = sampleRun(n);
            if (store.append(run, &error) != ResultsStore::Append::Added)
                return false;
        }
        return true;
    };
    bool firstOk = false;
    QThread* other = QThread::create([&] { firstOk = writer(1000); });
    other->start();
    const bool secondOk = writer(2000);
    // Must come before firstOk is read and the thread deleted: the other thread writes that
    // variable through a reference.
    other->wait();
    delete other;
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    QString error;
    // Had two appends read the same last row, both would carry the same previous hash and the
    // chain would fork, which verify would report. The row count, 2 * 25 = 50, shows none was
    // lost.
    const ResultsStore::Verdict verdict = m_store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.rows, 2 * kEach);
}

TEST_P(ResultsStoreTest, ABatchIsKeptWholeOrNotAtAllAndKeepsTheChain) {
    add(1);
    ResultsStore reader; // another program's connection
    open(reader);
    QString error;
    ASSERT_TRUE(m_store.beginBatch(&error)) << error.toStdString();
    for (int n = 2; n <= 4; ++n) {
        RunRecord run = sampleRun(n);
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    // Run 3 is still uncommitted, so the batch must recognise its own rows. The duplicate must not
    // spoil the batch either: PostgreSQL refuses further work in a transaction after a failed
    // statement, yet the commit below has to succeed.
    RunRecord again = sampleRun(3);
    EXPECT_EQ(m_store.append(again, &error), ResultsStore::Append::AlreadyThere);
    // The other connection sees none of it before the commit, and all after.
    EXPECT_EQ(reader.count({}, &error), 1) << error.toStdString();
    ASSERT_TRUE(m_store.commitBatch(&error)) << error.toStdString();
    EXPECT_EQ(reader.count({}, &error), 4) << error.toStdString();
    EXPECT_FALSE(m_store.inBatch());
    EXPECT_EQ(m_store.count({}, &error), 4);

    // A second batch on the same store, this time given up: its append reports Added, but the
    // count must stay at 4.
    ASSERT_TRUE(m_store.beginBatch(&error));
    RunRecord dropped = sampleRun(5);
    ASSERT_EQ(m_store.append(dropped, &error), ResultsStore::Append::Added);
    m_store.rollbackBatch();
    EXPECT_EQ(m_store.count({}, &error), 4);
    // The chain goes on from the last row kept, not from the one rolled back.
    add(5);
    // Run 5 could be added again because its first row went with the rollback; the chain now has 1
    // + 3 + 1 = 5 rows.
    const ResultsStore::Verdict verdict = m_store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    EXPECT_EQ(verdict.rows, 5);
}

TEST_P(ResultsStoreTest, BatchesAndSingleAppendsFromTwoConnectionsKeepOneChain) {
    constexpr int kBatches = 6;
    constexpr int kPerBatch = 10;
    bool batchesOk = false;
    // Any failure returns early and leaves batchesOk false, so the test sees it after the wait.
    QThread* importer = QThread::create([&] {
        ResultsStore store;
        QString error;
        const auto location = StoreLocation::parse(m_test->url(), &error);
        if (!store.open(*location, &error))
            return;
        for (int b = 0; b < kBatches; ++b) {
            if (!store.beginBatch(&error))
                return;
            for (int n = 0; n < kPerBatch; ++n) {
                // Numbers run from 5000 to 5059, for example 5023 for b = 2 and n = 3, clear of
                // the single appends' 0 to 24.
                RunRecord run = sampleRun(5000 + b * kPerBatch + n);
                if (store.append(run, &error) != ResultsStore::Append::Added)
                    return;
            }
            if (!store.commitBatch(&error))
                return;
        }
        batchesOk = true;
    });
    importer->start();
    // These appends run while the importer holds and releases its batches, so each has to link to
    // the last committed row, whichever connection wrote it.
    for (int n = 0; n < 25; ++n)
        add(n);
    importer->wait();
    delete importer;
    EXPECT_TRUE(batchesOk);
    QString error;
    const ResultsStore::Verdict verdict = m_store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    // 25 single rows and 6 * 10 from batches make 85.
    EXPECT_EQ(verdict.rows, 25 + kBatches * kPerBatch);
}

TEST_P(ResultsStoreTest, FindsTheRecordedRunBehindAReportBlock) {
    RunRecord recorded = sampleRun(1);
    // The match has to work at the report's two decimals: 137.504 and the block's 137.5 both print
    // as 137.50, though the floats differ.
    recorded.times = {137.504f, 138.0f}; // the report prints 137.50
    QString error;
    ASSERT_EQ(m_store.append(recorded, &error), ResultsStore::Append::Added) << error.toStdString();
    // An imported block's run, as a report gives it back.
    RunRecord block = sampleRun(1);
    // A different run id, so the match can only come from the file, minute, unit and flow times.
    block.runId = QStringLiteral("imported-1");
    block.imported = true;
    block.times = {137.5f, 138.0f};
    EXPECT_EQ(m_store.hasRecordedRun(block, &error), true) << error.toStdString();

    struct Case {
        const char* what;
        // Makes one change to a fresh copy of the matching block, so each refusal is down to that
        // one difference.
        std::function<void(RunRecord&)> change;
    };
    const Case others[] = {
        {"another file",
         [](RunRecord& r) { r.reportFile = QStringLiteral("/data/报告/241216.txt"); }},
        {"another minute",
         [](RunRecord& r) { r.reportMinute = QStringLiteral("2024-12-15 09:31"); }},
        {"another unit", [](RunRecord& r) { r.unit += 1; }},
        {"a time a hundredth off", [](RunRecord& r) { r.times[0] = 137.51f; }},
        {"a time fewer", [](RunRecord& r) { r.times.pop_back(); }},
        {"a time more", [](RunRecord& r) { r.times.push_back(138.5f); }},
    };
    for (const Case& c : others) {
        RunRecord other = block;
        c.change(other);
        EXPECT_EQ(m_store.hasRecordedRun(other, &error), false) << c.what;
    }
    // A row imported before is no recorded run: identical blocks in one file
    // are runs of their own.
    RunRecord imported = block;
    // The recorded run is on unit 2, so on unit 5 only the imported row itself could match, and it
    // must not.
    imported.unit = 5;
    ASSERT_EQ(m_store.append(imported, &error), ResultsStore::Append::Added) << error.toStdString();
    EXPECT_EQ(m_store.hasRecordedRun(imported, &error), false);
}

// The parameter picks the database for TestStore and also becomes the ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Databases, ResultsStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

TEST(StoreLocation, ReadsUrlsAndRefusesAPasswordInThem) {
    QString error;
    const auto pg = StoreLocation::parse(
        QStringLiteral("postgresql://lab@db.example:5433/qc?sslmode=require"), &error);
    ASSERT_TRUE(pg) << error.toStdString();
    EXPECT_TRUE(pg->postgres);
    EXPECT_EQ(pg->host, QStringLiteral("db.example"));
    EXPECT_EQ(pg->port, 5433);
    EXPECT_EQ(pg->user, QStringLiteral("lab"));
    EXPECT_EQ(pg->database, QStringLiteral("qc"));
    // The query's options are joined with semicolons, and parse adds a connection timeout of its
    // own.
    EXPECT_EQ(pg->options, QStringLiteral("sslmode=require;connect_timeout=3"));

    const auto file = StoreLocation::parse(QStringLiteral("sqlite:results/lab.sqlite"), &error);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->postgres);
    // The relative path comes back with a directory in front, so only its end is compared.
    EXPECT_TRUE(file->path.endsWith(QLatin1String("/results/lab.sqlite")));

    // A password can stand in the user part or among the query's options; both are refused.
    for (const char* url :
         {"postgresql://lab:s3cret@db/qc", "postgresql://lab@db/qc?password=s3cret"}) {
        error.clear();
        EXPECT_FALSE(StoreLocation::parse(QString::fromLatin1(url), &error)) << url;
        EXPECT_TRUE(error.contains(QLatin1String("PGPASSWORD"))) << error.toStdString();
        // The message points to PGPASSWORD but must not repeat the password it was given.
        EXPECT_FALSE(error.contains(QLatin1String("s3cret"))) << error.toStdString();
    }
    EXPECT_FALSE(StoreLocation::parse(QStringLiteral("mysql://db/qc"), &error));
    // Since options are joined with semicolons, a value holding one would read as two options.
    EXPECT_FALSE(StoreLocation::parse(QStringLiteral("postgresql://db/qc?options=-c;x"), &error));
}

} // namespace
