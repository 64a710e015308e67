// Every program that writes to the store leaves the store's newest point in
// its folder's outbox, so the newest row removed behind the programs' backs
// (a rejection deleted, a correction or an imported run taken out) makes
// `zelv-results verify` in that folder say NOT WHOLE. From another folder,
// with no witness, only a hash noted down earlier (--expect) finds it.
#include "TestStores.h"
#include "core/results/ResultsRecorder.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the command-line programs as child processes on a fresh store and compares what verify says
// before and after the newest row is cut off. In the first test a table of writers feeds one loop:
// each writes in its own way, then the loop notes the head hash, removes the row, and verifies in
// the store's folder and in an empty one. The hash has to be read before the removal, as it is
// what --expect needs later. The second test writes once more after a loss. Outcome carries each
// process's exit code and output back to the checks.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Keeps no store open itself: the programs open it on their own, and addRun does so just for its
// call, so m_test can be replaced in the middle of a test.
class WitnessFollows : public ::testing::TestWithParam<const char*> {
public: // the writers' table reaches these through a reference
    void SetUp() override {
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        SKIP_WITHOUT(*m_test);
    }

    // `program` on the test's store (as a station by default) in `folder`
    // (the store's own by default), with `input` on its standard input.
    Outcome run(const char* program, const QStringList& args, const QByteArray& input = {},
                QString folder = {}, QString url = {}) {
        // The working folder decides which outbox, and so which witness, the program finds; the
        // store is named by --db whatever the folder.
        if (folder.isEmpty())
            folder = m_test->folder();
        if (url.isEmpty())
            url = m_test->url();
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps the tester's own setup out: no database from the environment, and a configuration
        // folder inside the temporary one.
        env.remove(QStringLiteral("ZELV_RESULTS_DB"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_test->folder() + QStringLiteral("/config"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        // Runs in the child before the program starts. A new session has no controlling terminal,
        // so the program cannot ask for a password on the tester's terminal.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QString::fromLatin1(program),
                      QStringList{QStringLiteral("--db"), url} + args);
        // EXPECT, because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        // Closes the child's standard input after the given text, so a program reading to its end
        // does not wait for more.
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }
    Outcome results(const QStringList& args, const QByteArray& input = {}) {
        return run(ZELV_RESULTS_PATH, args, input);
    }
    // As a reviewer's PC: signatures and accounts.
    Outcome reviewing(const QStringList& args, const QByteArray& input = {}) {
        // Another database role but the same folder, so the witness lands where the station's
        // verify looks.
        return run(ZELV_RESULTS_PATH, args, input, {}, m_test->reviewerUrl());
    }

    // Writes from the test process itself, not through a program under test. resultRun would name
    // the run "op-1-1" for "op-1", so the id is set again to the one asked for.
    void addRun(const QString& runId, const QString& by) {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_test->url(), &error), &error))
            << error.toStdString();
        RunRecord run = resultRun(runId, 1);
        run.runId = runId;
        run.operatorName = by;
        ASSERT_EQ(store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }

    // Removes the newest row of `table` as a tamperer with the database's own
    // access would: past the triggers that refuse it to everyone else.
    void removeNewestRow(const QString& table) {
        // The rows that stay still link up, since just the end is missing; the chain alone cannot
        // show the loss.
        const QString removal =
            QStringLiteral("DELETE FROM %1 WHERE seq = (SELECT MAX(seq) FROM %1)").arg(table);
        // SQLite has no way to switch a trigger off, so it is dropped there. The trigger is not
        // put back afterwards.
        const QString sql = m_test->postgres()
                                ? QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER; ").arg(table)
                                : QStringLiteral("DROP TRIGGER %1_no_delete; ").arg(table);
        ASSERT_EQ(m_test->raw(sql + removal), QString());
    }

    std::unique_ptr<TestStore> m_test;
};

TEST_P(WitnessFollows, TheNewestRowOfEveryWriterRemovedIsFoundInItsFolder) {
    // The lambdas capture nothing and get the fixture as an argument, so they work on whichever
    // store m_test holds when they are called.
    struct Writer {
        const char* what;
        const char* table; // where its newest row is
        std::function<void(WitnessFollows&)> write;
    };
    const std::vector<Writer> writers = {
        {"zelv-results sign, a rejection", "events",
         [](WitnessFollows& t) {
             // Passwords go in on standard input, one a line. The first account needs just its
             // own; a later one is added by a signed-in admin.
             const auto add = [&](const char* name, const char* roles, const QByteArray& input,
                                  QStringList signIn = {}) {
                 const Outcome added = t.reviewing(
                     signIn + QStringList{"user", "add", name, "--role", roles, "--full-name",
                                          "张 三", "--new-password-fd", "0"},
                     input);
                 ASSERT_EQ(added.exitCode, 0) << added.err.constData();
             };
             add("root", "admin", "root-pw\n");
             // Both options read descriptor 0: first root's password for the sign-in, then rev's
             // new one from the next line.
             add("rev", "reviewer", "root-pw\nrev-pw\n", {"--user", "root", "--password-fd", "0"});
             t.addRun(QStringLiteral("op-1"), QStringLiteral("op"));
             // The rejection is the last event written, so it is the row taken out.
             const Outcome sign = t.reviewing({"--user", "rev", "--password-fd", "0", "sign",
                                               "--meaning", "rejected", "--reason", "气泡", "op-1"},
                                              "rev-pw\n");
             ASSERT_EQ(sign.exitCode, 0) << sign.err.constData();
         }},
        {"the results window's signature, through the recorder", "events",
         [](WitnessFollows& t) {
             t.addRun(QStringLiteral("op-1"), QStringLiteral("op"));
             ChainEvent signature = newChainEvent(ChainEvent::kSignature, QStringLiteral("rev"));
             signature.runId = QStringLiteral("op-1");
             signature.meaning = meaningName(Meaning::Rejected);
             signature.reason = QStringLiteral("气泡");
             // The outbox is in the store's folder, where verify will run, so the recorder's
             // witness is found there.
             ResultsRecorder recorder(t.m_test->reviewerUrl(),
                                      t.m_test->folder() + QLatin1Char('/') + kOutboxFile);
             recorder.recordEvents({signature});
             // Waits up to 15 seconds for the store to take the event. Were it still in the
             // outbox, the removal would not hit the signature.
             ASSERT_TRUE(recorder.flush(15000));
             ASSERT_EQ(recorder.waitingEvents(), 0);
         }},
        {"a sign-in zelv-results refused, an event", "events",
         [](WitnessFollows& t) {
             const Outcome added = t.reviewing({"user", "add", "root", "--role", "admin",
                                                "--full-name", "R", "--new-password-fd", "0"},
                                               "root-pw\n");
             ASSERT_EQ(added.exitCode, 0) << added.err.constData();
             // The export never happens; the refused sign-in is itself the event that becomes the
             // newest row.
             const Outcome refused =
                 t.results({"--user", "root", "--password-fd", "0", "export"}, "wrong\n");
             ASSERT_EQ(refused.exitCode, 4) << refused.err.constData();
         }},
        {"zelv-calc --correct", "runs",
         [](WitnessFollows& t) {
             t.addRun(QStringLiteral("run-1"), QStringLiteral("op"));
             // A correction is a row of its own after run-1, so run-1 stays when the newest row
             // goes.
             const Outcome correct =
                 t.run(ZELV_CALC_PATH,
                       {"--correct", "run-1", "--reason", "称量错误", "--weight", "0.2", "--json"});
             ASSERT_EQ(correct.exitCode, 0) << correct.err.constData();
         }},
        {"zelv-results import", "runs",
         [](WitnessFollows& t) {
             // One block as the station prints it.
             UnitRecord unit;
             unit.m_unitIndex = 2;
             unit.m_tubeNo = 8;
             unit.m_sampleNo = 12;
             unit.m_blankTime = 95.0f;
             unit.m_sampleWeight = 0.25f;
             std::vector<float> times = {137.5f, 138.0f};
             // The fixed UTC time makes the block the same on every machine, and its date gives
             // the file name: 2026-12-18 becomes 261218.
             takeResult(
                 unit, times.data(), int(times.size()),
                 QDateTime(QDate(2026, 12, 18), QTime(8, 30), QTimeZone::utc()).toSecsSinceEpoch());
             computeFigures(unit, kMethodGb11);
             QFile report(t.m_test->folder() + QStringLiteral("/261218.txt"));
             ASSERT_TRUE(report.open(QIODevice::WriteOnly));
             report.write(reportBlock(unit, kMethodGb11, 1));
             report.close();
             const Outcome imported = t.results({"import", report.fileName()});
             ASSERT_EQ(imported.exitCode, 0) << imported.err.constData();
             // An import that took nothing in would leave no row to remove, so the count is
             // checked as well as the exit code.
             ASSERT_TRUE(imported.out.contains(": 1 added")) << imported.out.constData();
         }},
    };
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.what);
        // A new store and folder for each writer, so that no row or witness of the one before can
        // decide the result.
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        writer.write(*this);
        // A fatal failure inside write returns from the lambda only; without this check the loop
        // would go on with a half-made store.
        if (HasFatalFailure())
            return;
        // The store must be whole first, or the failure after the removal would prove nothing.
        const Outcome before = results({"verify"});
        ASSERT_EQ(before.exitCode, 0) << before.out.constData() << before.err.constData();
        // Takes the 64 hex digits after "head": the hash of the chain's end as it was before the
        // removal.
        const QRegularExpressionMatch head =
            QRegularExpression(QStringLiteral("head ([0-9a-f]{64})"))
                .match(QString::fromUtf8(before.out));
        ASSERT_TRUE(head.hasMatch()) << before.out.constData();

        removeNewestRow(QString::fromLatin1(writer.table));

        const Outcome here = results({"verify"});
        EXPECT_EQ(here.exitCode, 1) << here.out.constData() << here.err.constData();
        EXPECT_TRUE(here.out.contains("NOT WHOLE")) << here.out.constData();
        // Another folder saw nothing of the store: the rest is a whole chain
        // there, and only the hash noted down finds the loss.
        QTemporaryDir elsewhere;
        const Outcome away = run(ZELV_RESULTS_PATH, {"verify"}, {}, elsewhere.path());
        EXPECT_EQ(away.exitCode, 0) << away.out.constData() << away.err.constData();
        // The shortened chain no longer ends in the noted hash, so verify exits with 1 here,
        // though it has just passed in this same folder.
        const Outcome expected =
            run(ZELV_RESULTS_PATH, {"verify", "--expect", head.captured(1)}, {}, elsewhere.path());
        EXPECT_EQ(expected.exitCode, 1) << expected.out.constData();
        EXPECT_TRUE(expected.out.contains("NOT WHOLE")) << expected.out.constData();
    }
}

// A writer in a folder whose witness the store no longer holds leaves the old
// note: the loss stays reported after its write.
TEST_P(WitnessFollows, AWriteAfterALossKeepsTheLossReported) {
    addRun(QStringLiteral("run-1"), QStringLiteral("op"));
    addRun(QStringLiteral("run-2"), QStringLiteral("op"));
    // The correction becomes the newest row of runs, and writing it leaves the witness in the
    // store's folder.
    ASSERT_EQ(
        run(ZELV_CALC_PATH, {"--correct", "run-1", "--reason", "x", "--weight", "0.2"}).exitCode,
        0);
    // Takes out the correction of run-1; both runs stay, so run-2 can still be corrected.
    removeNewestRow(QStringLiteral("runs"));
    const Outcome again =
        run(ZELV_CALC_PATH, {"--correct", "run-2", "--reason", "y", "--weight", "0.3"});
    // The second correction is recorded, hence exit code 0; the loss is told on standard error
    // beside it.
    EXPECT_EQ(again.exitCode, 0) << again.err.constData();
    EXPECT_TRUE(again.err.contains("NOT WHOLE")) << again.err.constData();
    // Had the second write put its own point in place of the old note, verify would find that
    // point in the store and pass.
    const Outcome verify = results({"verify"});
    EXPECT_EQ(verify.exitCode, 1) << verify.out.constData();
    EXPECT_TRUE(verify.out.contains("NOT WHOLE")) << verify.out.constData();
}

// The parameter also ends the test's name, as in ".../sqlite", so it may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, WitnessFollows, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
