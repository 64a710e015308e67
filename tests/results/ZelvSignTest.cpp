// zelv-results sign and zelv-calc's corrections as processes, on both
// databases: a run named twice is signed once, a run that failed a check is
// reviewed or approved only with a reason (the refusal names the run and its
// checks), a reason is at most 2000 characters, a corrected run is not
// approved (the refusal names its correction), every refusal is in the
// audit, and a correction's LIMS file is written as a run's is: at once, or
// once approved where the lab sends only approved runs.
#include "TestStores.h"
#include "core/accounts/Accounts.h"
#include "core/results/ResultsRecorder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

#define EXPECT_STATUS(outcome, status)                                                             \
    EXPECT_EQ((outcome).exitCode, status) << (outcome).err.toStdString()

class ZelvSign : public StoreTest {
protected:
    // One store here records runs, manages the accounts and signs: its owner's.
    QString storeUrl() const override { return m_test->ownerUrl(); }

    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        Accounts accounts(m_store);
        ASSERT_TRUE(accounts
                        .add(std::nullopt, QStringLiteral("root"), QStringLiteral("王 管理"),
                             Role::Admin, "root-pw")
                        .ok());
        Account root;
        ASSERT_TRUE(accounts.signIn(QStringLiteral("root"), "root-pw", &root).ok());
        ASSERT_TRUE(
            accounts
                .add(root, QStringLiteral("op"), QStringLiteral("李 工"), Role::Operator, "op-pw")
                .ok());
        ASSERT_TRUE(
            accounts
                .add(root, QStringLiteral("rev"), QStringLiteral("张 工"), Role::Reviewer, "rev-pw")
                .ok());
        // op-1 passed its checks; op-2 failed two of four.
        addRun(1);
        addRun(2, {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("±0.2 s")},
                   {QStringLiteral("relative_viscosity"), true, 1.4, QStringLiteral("1.2-2")},
                   {QStringLiteral("blank_age"), false, 30, QStringLiteral("24 h")},
                   {QStringLiteral("control"), true, 0.7, QStringLiteral("0.7±0.01")}});
    }

    void addRun(int n, std::vector<RunCheck> checks = {}, const QString& corrects = {}) {
        RunRecord run = resultRun(QStringLiteral("op"), n);
        run.operatorName = QStringLiteral("op");
        run.checks = std::move(checks);
        run.corrects = corrects;
        if (!corrects.isEmpty())
            run.correctionReason = QStringLiteral("weight mistyped");
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }

    QString folder() const { return m_test->folder(); }

    void setProfile(const QString& key, const QVariant& value) {
        QSettings profile(folder() + QStringLiteral("/config/樾川仪器有限公司/ZELV.conf"),
                          QSettings::IniFormat);
        profile.setValue(key, value);
        profile.sync();
    }

    Outcome tool(const char* program, const QStringList& args, const QByteArray& input) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ZELV_RESULTS_DB"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder() + QStringLiteral("/config"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder());
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QString::fromLatin1(program), args);
        EXPECT_TRUE(process.waitForStarted(30000));
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // zelv-results sign as `who`, the password on standard input.
    Outcome sign(const char* who, const char* meaning, const QStringList& runs,
                 const QString& reason = {}) {
        QStringList args{QStringLiteral("--db"),          m_test->url(),
                         QStringLiteral("--user"),        QString::fromLatin1(who),
                         QStringLiteral("--password-fd"), QStringLiteral("0"),
                         QStringLiteral("sign"),          QStringLiteral("--meaning"),
                         QString::fromLatin1(meaning)};
        if (!reason.isNull())
            args << QStringLiteral("--reason") << reason;
        return tool(ZELV_RESULTS_PATH, args + runs, QByteArray(who) + "-pw\n");
    }

    // zelv-calc --correct RUN as op; the correction's run id.
    QString correct(const char* runId) {
        const Outcome done = tool(
            ZELV_CALC_PATH,
            {QStringLiteral("--correct"), QString::fromLatin1(runId), QStringLiteral("--reason"),
             QStringLiteral("称量错误"), QStringLiteral("--weight"), QStringLiteral("0.2"),
             QStringLiteral("--db"), m_test->url(), QStringLiteral("--user"), QStringLiteral("op"),
             QStringLiteral("--password-fd"), QStringLiteral("0")},
            "op-pw\n");
        EXPECT_STATUS(done, 0);
        // "zelv-calc: recorded ID, correcting RUN"
        return QString::fromUtf8(done.err.split('\n').value(0).split(' ').value(2)).remove(',');
    }

    std::vector<ChainEvent> events(const QString& action) {
        EventFilter filter;
        filter.actions = {action};
        return eventsOf(m_store, filter);
    }
};

TEST_P(ZelvSign, ARunNamedTwiceIsSignedOnce) {
    const Outcome signed_ =
        sign("rev", "reviewed", {QStringLiteral("op-1"), QStringLiteral("op-1")});
    EXPECT_STATUS(signed_, 0);
    EXPECT_EQ(signed_.out.count('\n'), 1) << signed_.out.toStdString();
    EXPECT_EQ(events(ChainEvent::kSignature).size(), 1u);
}

TEST_P(ZelvSign, AFailedCheckNeedsAReasonThatNamesNoMoreThan2000Characters) {
    // Refused: the run and its failed checks named, its passed ones not.
    for (const char* meaning : {"reviewed", "approved"}) {
        SCOPED_TRACE(meaning);
        const Outcome refused =
            sign("rev", meaning, {QStringLiteral("op-1"), QStringLiteral("op-2")});
        EXPECT_STATUS(refused, 2);
        EXPECT_TRUE(refused.err.contains("op-2 failed the checks repeatability, blank_age"))
            << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains("control"));
    }
    EXPECT_TRUE(events(ChainEvent::kSignature).empty()); // neither run signed

    // 2000 characters are a reason (an emoji is one); 2001 are refused whole.
    const QString longest = QString(1999, QChar(0x6C14)) + QStringLiteral("😀");
    const Outcome tooLong =
        sign("rev", "approved", {QStringLiteral("op-2")}, longest + QStringLiteral("泡"));
    EXPECT_STATUS(tooLong, 2);
    EXPECT_TRUE(tooLong.err.contains("longer than 2000 characters")) << tooLong.err.toStdString();
    const Outcome approved = sign("rev", "approved", {QStringLiteral("op-2")}, longest);
    EXPECT_STATUS(approved, 0);
    const std::vector<ChainEvent> signatures = events(ChainEvent::kSignature);
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures[0].reason, longest);

    // Each refusal is in the history, with the meaning asked and why.
    const std::vector<ChainEvent> refusals = events(ChainEvent::kSignatureRefused);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0].meaning, QStringLiteral("reviewed"));
    EXPECT_EQ(refusals[0].subject, QStringLiteral("op-1 op-2"));
    EXPECT_EQ(refusals[0].userName, QStringLiteral("rev"));
    EXPECT_TRUE(refusals[1].reason.contains(QLatin1String("repeatability")));
    EXPECT_TRUE(refusals[2].reason.contains(QLatin1String("longer than 2000")));
    const Outcome audit = tool(
        ZELV_RESULTS_PATH, {QStringLiteral("--db"), m_test->url(), QStringLiteral("audit")}, {});
    EXPECT_EQ(audit.out.count(",signature-refused,"), 3) << audit.out.toStdString();
}

TEST_P(ZelvSign, ACorrectedRunIsNotApprovedAndTheRefusalNamesItsCorrection) {
    addRun(3, {}, QStringLiteral("op-1"));
    const Outcome refused = sign("rev", "approved", {QStringLiteral("op-1")});
    EXPECT_STATUS(refused, 4);
    EXPECT_TRUE(refused.err.contains("op-1 is corrected by the run op-3"))
        << refused.err.toStdString();
    // Reviewing it is still a decision of its own; its correction is approved.
    EXPECT_STATUS(sign("rev", "reviewed", {QStringLiteral("op-1")}), 0);
    EXPECT_STATUS(sign("rev", "approved", {QStringLiteral("op-3")}), 0);
    EXPECT_EQ(events(ChainEvent::kSignature).size(), 2u);
    EXPECT_EQ(events(ChainEvent::kSignatureRefused).size(), 1u);
}

TEST_P(ZelvSign, ACorrectionWritesItsLimsFileAtOnceOrOnceApproved) {
    const QString drop = folder() + QStringLiteral("/lims");
    ASSERT_TRUE(QDir().mkpath(drop));
    setProfile(kLimsFolderKey, drop);
    const QString first = correct("op-1");
    ASSERT_FALSE(first.isEmpty());
    QFile file(drop + QLatin1Char('/') + first + QStringLiteral(".csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();
    // The correction's row, with the review columns of a store with accounts.
    EXPECT_TRUE(bytes.contains(",op-1,")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("review_state")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(",unreviewed,")) << bytes.toStdString();

    // Where only approved runs go to the LIMS, the approval sends it.
    setProfile(kLimsAfterApprovalKey, true);
    const QString second = correct("op-2");
    ASSERT_FALSE(second.isEmpty());
    const QString secondFile = drop + QLatin1Char('/') + second + QStringLiteral(".csv");
    EXPECT_FALSE(QFile::exists(secondFile));
    EXPECT_STATUS(sign("rev", "approved", {second}, QStringLiteral("checked by hand")), 0);
    QFile approved(secondFile);
    ASSERT_TRUE(approved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(approved.readAll().contains(",approved,rev,"));
}

INSTANTIATE_TEST_SUITE_P(Databases, ZelvSign, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
