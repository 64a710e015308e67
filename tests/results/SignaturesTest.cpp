// Signatures and the audit trail in the results store, on SQLite and on
// PostgreSQL: who may sign what (nobody their own work, no corrected run
// approved, no failed check passed over without a reason), the review state
// a run's signatures give it, events as rows of the one chain that verify
// walks, the account changes and refused sign-ins, signatures and actions
// the history records, and
// two reviewers approving one run at once.
#include "TestStores.h"
#include "core/accounts/Accounts.h"
#include "core/results/ResultsStore.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Gives each test a store with six accounts and five runs already in the chain. Tests write
// through sign() and addRun() and read back through stateOf() and events(). Expected event lists,
// row counts and signing refusals depend on exactly what SetUp adds and in which order, so a
// change there has to be carried into the tests.
class SignaturesTest : public StoreTest {
protected:
    // One store that records runs, manages accounts and signs: on PostgreSQL
    // only the owner does all three (each role's share is StoreRolesTest's).
    QString storeUrl() const override { return m_test->ownerUrl(); }
    void SetUp() override {
        StoreTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it uses a store that may not be open.
        if (IsSkipped())
            return;
        Accounts accounts(m_store);
        // The first account is added with no acting account, as none exists yet. Signing in then
        // fills m_root, which acts for the additions below.
        const Accounts::Result first = accounts.add(std::nullopt, QStringLiteral("root"),
                                                    QStringLiteral("王 管理"), Role::Admin, "pw");
        ASSERT_TRUE(first.ok()) << first.message.toStdString();
        ASSERT_TRUE(accounts.signIn(QStringLiteral("root"), "pw", &m_root).ok());
        // The order here is the order of the account events that
        // AccountChangesAndRefusedSignInsAreEventsWithoutThePassword expects. The roles cover an
        // operator alone, a reviewer alone and both together, since the own-work rule matters for
        // accounts that can both measure and sign.
        const struct {
            const char* name;
            Roles roles;
        } people[] = {
            {"ann", Role::Operator},
            {"bob", Role::Reviewer},
            {"cat", Role::Operator | Role::Reviewer},
            {"eve", Role::Operator | Role::Reviewer},
            {"dan", Role::Reviewer},
        };
        for (const auto& p : people) {
            // The full name is the login name in capitals, so a test can tell which of the two an
            // event holds: bob against BOB.
            const QString name = QString::fromLatin1(p.name);
            ASSERT_TRUE(accounts.add(m_root, name, name.toUpper(), p.roles, "pw").ok());
        }
        // The account keeps its reviewer role and a valid password, so when it is refused the
        // cause is that it is disabled.
        ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("dan"), true).ok());
        // run-1 by ann, corrected by cat as run-3; run-2 by cat; run-4 by
        // eve, corrected by ann as run-5.
        addRun(1, "ann");
        addRun(2, "cat");
        addRun(3, "cat", 1);
        addRun(4, "eve");
        addRun(5, "ann", 4);
    }

    // Adds run-n by the given operator; corrects is the number of the run it corrects, and 0 means
    // it corrects none. A failed assertion leaves this helper but not its caller, so the test goes
    // on after it with the failure recorded.
    void addRun(int n, const char* by, int corrects = 0) {
        RunRecord run = resultRun(QStringLiteral("run"), n);
        run.operatorName = QString::fromLatin1(by);
        if (corrects) {
            run.corrects = QStringLiteral("run-%1").arg(corrects);
            run.correctionReason = QStringLiteral("wrong weight");
        }
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }

    // Signs and adds; the outcome.
    Accounts::Result sign(const char* who, const char* password, Meaning meaning,
                          const QStringList& runs, const QString& reason = QString()) {
        Accounts accounts(m_store);
        std::vector<ChainEvent> signatures;
        // Accounts::sign checks the request and fills the vector but does not store the
        // signatures; that takes appendEvents. A refusal, in contrast, is written to the history
        // by sign itself.
        Accounts::Result result =
            accounts.sign(QString::fromLatin1(who), password, meaning, reason, runs, signatures);
        if (result.ok()) {
            QString error;
            // A fatal assertion needs a function that returns void, so this one is an EXPECT.
            EXPECT_EQ(m_store.appendEvents(signatures, &error), ResultsStore::Append::Added)
                << error.toStdString();
        }
        return result;
    }

    ReviewState stateOf(const QString& runId) {
        QHash<QString, ReviewState> states;
        QString error;
        EXPECT_TRUE(m_store.reviewStates({runId}, states, &error)) << error.toStdString();
        // A run missing from the answer gives a default ReviewState here instead of an error.
        return states.value(runId);
    }

    std::vector<ChainEvent> events(const EventFilter& filter = {}) {
        return eventsOf(m_store, filter);
    }

    // The signed-in admin, filled by SetUp and passed as the acting account wherever accounts are
    // changed.
    Account m_root;
};

TEST_P(SignaturesTest, EachSignerMaySignOnlyOtherPeoplesRuns) {
    using O = Accounts::Outcome;
    // The cases share one store and run in order, so bob's approval and later rejection of run-2
    // both stay in the history. The own-work rule reaches along corrections both ways: cat is
    // refused on run-2, which cat measured, on run-3, which cat made as a correction, and on
    // run-1, which run-3 corrects; eve is refused on run-5 because it corrects eve's run-4.
    const struct Case {
        const char* what;
        const char* who;
        const char* password;
        Meaning meaning;
        const char* run;
        const char* reason;
        // In these cases Refused goes with the signer, and BadInput with the request: a rejection
        // whose reason is a single blank counts as having none, and run-9 does not exist.
        O outcome;
    } cases[] = {
        {"a reviewer approves", "bob", "pw", Meaning::Approved, "run-2", "", O::Done},
        {"a reviewer rejects with a reason", "bob", "pw", Meaning::Rejected, "run-2", "bubble",
         O::Done},
        {"an operator and reviewer reviews", "cat", "pw", Meaning::Reviewed, "run-4", "", O::Done},
        {"an operator may not sign", "ann", "pw", Meaning::Approved, "run-2", "", O::Refused},
        {"an admin alone may not sign", "root", "pw", Meaning::Reviewed, "run-1", "", O::Refused},
        {"nobody approves their own run", "cat", "pw", Meaning::Approved, "run-2", "", O::Refused},
        {"nor their own correction", "cat", "pw", Meaning::Approved, "run-3", "", O::Refused},
        {"nor the run they corrected", "cat", "pw", Meaning::Reviewed, "run-1", "", O::Refused},
        {"nor a correction of their run", "eve", "pw", Meaning::Approved, "run-5", "", O::Refused},
        {"a disabled account", "dan", "pw", Meaning::Approved, "run-1", "", O::Refused},
        {"a wrong password", "bob", "nope", Meaning::Approved, "run-1", "", O::Refused},
        {"an unknown signer", "zed", "pw", Meaning::Approved, "run-1", "", O::Refused},
        {"a rejection without a reason", "bob", "pw", Meaning::Rejected, "run-1", " ", O::BadInput},
        {"a run that is not there", "bob", "pw", Meaning::Approved, "run-9", "", O::BadInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Accounts::Result result =
            sign(c.who, c.password, c.meaning, {QString::fromLatin1(c.run)},
                 QString::fromLatin1(c.reason));
        EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
    }
    // Only the three allowed are in the history.
    EventFilter signatures;
    // The filter is needed because the account events of SetUp and the refusals above are in the
    // same history.
    signatures.actions = {ChainEvent::kSignature};
    const std::vector<ChainEvent> signed_ = events(signatures);
    // This has to be fatal, as the lines below index three elements.
    ASSERT_EQ(signed_.size(), 3u);
    EXPECT_EQ(signed_[0].userName, QStringLiteral("bob"));
    EXPECT_EQ(signed_[0].fullName, QStringLiteral("BOB"));
    EXPECT_EQ(signed_[1].reason, QStringLiteral("bubble"));
    EXPECT_EQ(signed_[2].runId, QStringLiteral("run-4"));
}

// Approval of a corrected run is refused whatever the reason, while a failed check can be passed
// over once a reason is given. Reviewing a corrected run stays allowed.
TEST_P(SignaturesTest, ARunIsApprovedOnlyUncorrectedAndPastAFailedCheckOnlyWithAReason) {
    RunRecord failed = resultRun(QStringLiteral("run"), 6);
    // Measured by ann, so that the own-work rule does not stop bob and the checks decide.
    failed.operatorName = QStringLiteral("ann");
    // Two failed checks around one that passed: the refusal must list repeatability and control in
    // this order and leave out blank_age.
    failed.checks = {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("0.2")},
                     {QStringLiteral("blank_age"), true, 2, QStringLiteral("24")},
                     {QStringLiteral("control"), false, 0.5, QStringLiteral("0.7±0.01")}};
    QString error;
    ASSERT_EQ(m_store.append(failed, &error), ResultsStore::Append::Added) << error.toStdString();

    using O = Accounts::Outcome;
    const struct Case {
        const char* what;
        Meaning meaning;
        const char* run;
        const char* reason;
        O outcome;
        const char* said; // in the refusal
    } cases[] = {
        {"a corrected run", Meaning::Approved, "run-1", "", O::Refused,
         "the run run-1 is corrected by the run run-3"},
        {"even with a reason", Meaning::Approved, "run-4", "fine", O::Refused, "by the run run-5"},
        {"a failed run reviewed", Meaning::Reviewed, "run-6", "", O::BadInput,
         "the run run-6 failed the checks repeatability, control:"},
        {"a failed run approved", Meaning::Approved, "run-6", " ", O::BadInput,
         "failed the checks repeatability, control:"},
        {"a corrected run is still reviewed", Meaning::Reviewed, "run-1", "", O::Done, ""},
        {"a failed run reviewed with a reason", Meaning::Reviewed, "run-6", "retested", O::Done,
         ""},
        {"and approved", Meaning::Approved, "run-6", "retested", O::Done, ""},
    };
    // The order matters for the end of the test: the last case approves run-6, and that is the
    // state expected after the lot below is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Accounts::Result result = sign("bob", "pw", c.meaning, {QString::fromLatin1(c.run)},
                                             QString::fromLatin1(c.reason));
        EXPECT_EQ(result.outcome, c.outcome) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QLatin1String(c.said))) << result.message.toStdString();
    }
    // A failed run among others refuses the lot.
    EXPECT_EQ(
        sign("bob", "pw", Meaning::Approved, {QStringLiteral("run-2"), QStringLiteral("run-6")})
            .outcome,
        O::BadInput);
    // With no failed check, run-2 could have been approved alone, but it stays unreviewed because
    // it was asked for together with run-6. The refusal does not undo the earlier approval of
    // run-6 either.
    EXPECT_EQ(stateOf(QStringLiteral("run-2")).state, QStringLiteral("unreviewed"));
    EXPECT_EQ(stateOf(QStringLiteral("run-6")).state, QStringLiteral("approved"));
}

// Calls Accounts::sign directly, without the helper, to look at the signatures before they are
// stored. Five names with two distinct runs must give two signatures, in the order the runs were
// first named.
TEST_P(SignaturesTest, ARunNamedTwiceIsSignedOnce) {
    Accounts accounts(m_store);
    std::vector<ChainEvent> signatures;
    ASSERT_TRUE(
        accounts
            .sign(QStringLiteral("bob"), "pw", Meaning::Reviewed, QString(),
                  {QStringLiteral("run-2"), QStringLiteral("run-4"), QStringLiteral("run-2"),
                   QStringLiteral("run-4"), QStringLiteral("run-2")},
                  signatures)
            .ok());
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures[0].runId, QStringLiteral("run-2"));
    EXPECT_EQ(signatures[1].runId, QStringLiteral("run-4"));
}

// Nothing here calls appendEvents, so the refusals found in the history were written by sign and
// permit themselves. The password typed must not reach them, as the history is kept and read by
// others.
TEST_P(SignaturesTest, ARefusedSignatureOrActionIsAnEventWithoutThePassword) {
    Accounts accounts(m_store);
    std::vector<ChainEvent> none;
    const struct Case {
        const char* what;
        const char* who;
        const char* password;
        // In the own-work case cat may sign run-5 but not run-2. The reason names the run that
        // caused the refusal, while the subject keeps both as they were asked for.
        QStringList runs;
        const char* kept; // the reason the history keeps
    } cases[] = {
        {"a wrong password",
         "bob",
         "secret-typed",
         {QStringLiteral("run-2")},
         "wrong user name or password"},
        {"an unknown name",
         "zed",
         "secret-typed",
         {QStringLiteral("run-2")},
         "wrong user name or password"},
        {"own work",
         "cat",
         "pw",
         {QStringLiteral("run-5"), QStringLiteral("run-2")},
         "cat measured or corrected the run run-2: nobody signs their own work"},
        {"no reviewer role",
         "ann",
         "pw",
         {QStringLiteral("run-2")},
         "the account ann may not signRuns: that needs the role reviewer"},
        {"a disabled account", "dan", "pw", {QStringLiteral("run-2")}, "the account is disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(accounts
                      .sign(QString::fromLatin1(c.who), c.password, Meaning::Approved, QString(),
                            c.runs, none)
                      .outcome,
                  Accounts::Outcome::Refused);
        // A refused request hands back no signature that a caller could go on to store.
        EXPECT_TRUE(none.empty());
    }
    // An action an account may not do, or that nobody signed in asked for.
    EXPECT_EQ(accounts.permit(m_root, Action::RunTest).outcome, Accounts::Outcome::Refused);
    EXPECT_EQ(accounts.permit(std::nullopt, Action::ManageAccounts).outcome,
              Accounts::Outcome::Refused);
    EXPECT_TRUE(accounts.permit(m_root, Action::ManageAccounts).ok()); // not an event

    EventFilter refusals;
    // Refused sign-ins are included on purpose: a wrong password at signing must leave one event,
    // a refused signature, and not a refused sign-in as well. A second event would break the count
    // below.
    refusals.actions = {ChainEvent::kSignatureRefused, ChainEvent::kActionRefused,
                        ChainEvent::kSignInRefused};
    const std::vector<ChainEvent> all = events(refusals);
    // Five refused signatures and two refused actions make seven; the permitted action adds none.
    // Indexes 0 to 4 follow the cases, 5 is root's test run and 6 the request with nobody signed
    // in.
    ASSERT_EQ(all.size(), std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ChainEvent& e = all[i];
        EXPECT_EQ(e.action, ChainEvent::kSignatureRefused);
        EXPECT_EQ(e.userName, QString::fromLatin1(cases[i].who));
        // The runs are joined by a blank, so the own-work case gives run-5 run-2.
        EXPECT_EQ(e.subject, cases[i].runs.join(QLatin1Char(' ')));
        EXPECT_EQ(e.meaning, QStringLiteral("approved"));
        EXPECT_EQ(e.reason, QString::fromLatin1(cases[i].kept));
        EXPECT_TRUE(e.runId.isEmpty()); // no run's signature
        EXPECT_FALSE(e.toJson().contains("secret-typed"));
    }
    // Index 2 is the own-work case. The event also carries the signer's full name from the
    // account.
    EXPECT_EQ(all[2].fullName, QStringLiteral("CAT"));
    EXPECT_EQ(all[5].action, ChainEvent::kActionRefused);
    EXPECT_EQ(all[5].userName, QStringLiteral("root"));
    EXPECT_EQ(all[5].subject, actionName(Action::RunTest));
    EXPECT_EQ(all[5].reason,
              QStringLiteral("the account root may not runTest: that needs the role operator"));
    // With no account signed in, the event is put under the operating system login, so that it
    // still names somebody.
    EXPECT_EQ(all[6].userName, operatorLoginName());
    EXPECT_EQ(all[6].subject, actionName(Action::ManageAccounts));
    // A wrong password at signing counts towards the lock as at signing in.
    Account bob;
    QString error;
    ASSERT_EQ(m_store.findAccount(QStringLiteral("bob"), &bob, &error),
              ResultsStore::Lookup::Found);
    // One of the cases gave a wrong password for bob, so the counter stands at exactly one.
    EXPECT_EQ(bob.failedAttempts, 1);
    EXPECT_TRUE(m_store.verify(&error).whole);
}

// The two limits act differently: a name typed at sign-in is cut and the event kept, while a
// reason that is too long is refused, so a signer's words are not shortened unnoticed.
TEST_P(SignaturesTest, ATypedNameIsKeptTo256CharactersAndAReasonIsRefusedPast2000) {
    Accounts accounts(m_store);
    Account nobody;
    // Characters are counted as code points, not as QChars. An emoji takes two QChars, so 256 of
    // them fill 512; a cut after 256 QChars would keep just 128.
    const struct {
        const char* what;
        QString typed;
        QString kept;
    } names[] = {
        {"latin", QString(300, QLatin1Char('x')), QString(256, QLatin1Char('x'))},
        {"emoji, never half of one", QStringLiteral("😀").repeated(300),
         QStringLiteral("😀").repeated(256)},
        {"short", QStringLiteral("甲乙"), QStringLiteral("甲乙")},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.what);
        EXPECT_FALSE(accounts.signIn(n.typed, "pw", &nobody).ok());
        EventFilter refused;
        refused.actions = {ChainEvent::kSignInRefused};
        // Newest first with a limit of one picks the event of the attempt just made, whatever
        // earlier rounds left behind.
        refused.newestFirst = true;
        refused.limit = 1;
        const std::vector<ChainEvent> newest = events(refused);
        ASSERT_EQ(newest.size(), 1u);
        EXPECT_EQ(newest[0].userName, n.kept);
        EXPECT_EQ(newest[0].subject, n.kept);
    }

    // This is 2000 characters but 2001 QChars, as the emoji counts once and takes two. It must
    // pass, and one more character must not, which fixes both the limit and the way of counting.
    const QString longest = QString(1999, QChar(0x6C14)) + QStringLiteral("😀");
    const Accounts::Result tooLong = sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-2")},
                                          longest + QStringLiteral("x"));
    EXPECT_EQ(tooLong.outcome, Accounts::Outcome::BadInput);
    EXPECT_TRUE(tooLong.message.contains(QLatin1String("longer than 2000 characters")))
        << tooLong.message.toStdString();
    ASSERT_TRUE(sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-2")}, longest).ok());
    EventFilter signatures;
    signatures.actions = {ChainEvent::kSignature};
    const std::vector<ChainEvent> signed_ = events(signatures);
    // One signature and not two: the attempt with the long reason left none.
    ASSERT_EQ(signed_.size(), 1u);
    EXPECT_EQ(signed_[0].reason, longest); // whole
}

TEST_P(SignaturesTest, TheStoreItselfRefusesASignatureOnTheSignersOwnRun) {
    // Made by hand, past every check of the accounts: the store still refuses.
    ChainEvent own = newChainEvent(ChainEvent::kSignature, QStringLiteral("cat"));
    own.runId = QStringLiteral("run-2");
    own.meaning = meaningName(Meaning::Approved);
    ChainEvent fine = newChainEvent(ChainEvent::kSignature, QStringLiteral("bob"));
    fine.runId = QStringLiteral("run-2");
    fine.meaning = meaningName(Meaning::Approved);
    // The permitted signature comes first, so it would be the one left behind if the store kept
    // what preceded the refused one.
    std::vector<ChainEvent> both = {fine, own};
    QString error;
    EXPECT_EQ(m_store.appendEvents(both, &error), ResultsStore::Append::Refused);
    EXPECT_TRUE(error.contains(QLatin1String("may not sign"))) << error.toStdString();
    // Neither is kept: the lot is one transaction.
    EXPECT_EQ(stateOf(QStringLiteral("run-2")).state, QStringLiteral("unreviewed"));
}

// Signatures add up and the newest one decides the state: run-3 is reviewed first and approved
// later, and ends as approved. Being corrected is a separate mark that leaves the state as it is.
TEST_P(SignaturesTest, TheNewestSignatureGivesTheStateAndCorrectedRunsAreMarked) {
    ASSERT_TRUE(sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-3")}).ok());
    EXPECT_EQ(stateOf(QStringLiteral("run-3")).state, QStringLiteral("reviewed"));
    ASSERT_TRUE(sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-1")}).ok());
    // Both runs are corrections that nothing corrects in turn, and bob measured neither, so they
    // can be approved in one request.
    ASSERT_TRUE(
        sign("bob", "pw", Meaning::Approved, {QStringLiteral("run-3"), QStringLiteral("run-5")})
            .ok());
    ASSERT_TRUE(
        sign("bob", "pw", Meaning::Rejected, {QStringLiteral("run-2")}, QStringLiteral("drift"))
            .ok());
    const ReviewState third = stateOf(QStringLiteral("run-3"));
    EXPECT_EQ(third.state, QStringLiteral("approved"));
    EXPECT_EQ(third.approvedBy, QStringLiteral("bob"));
    EXPECT_FALSE(third.approvedAt.isEmpty());
    EXPECT_FALSE(third.corrected);
    // The approver and the time of approval stay empty unless the state is approved; the last
    // value is the corrected mark.
    EXPECT_EQ(stateOf(QStringLiteral("run-2")),
              (ReviewState{QStringLiteral("rejected"), {}, {}, false}));
    // A corrected run is marked; its correction is what gets approved.
    EXPECT_EQ(stateOf(QStringLiteral("run-1")),
              (ReviewState{QStringLiteral("reviewed"), {}, {}, true}));
    // The mark comes from run-5 naming this run, so it is there although nobody has signed run-4.
    EXPECT_TRUE(stateOf(QStringLiteral("run-4")).corrected);

    // The four states divide the five runs, with each run under one state. Corrected runs are not
    // set apart: run-1 is found as reviewed and run-4 as unreviewed.
    const struct {
        const char* state;
        QStringList runs;
    } filters[] = {
        {"approved", {QStringLiteral("run-3"), QStringLiteral("run-5")}},
        {"rejected", {QStringLiteral("run-2")}},
        {"reviewed", {QStringLiteral("run-1")}},
        {"unreviewed", {QStringLiteral("run-4")}},
    };
    for (const auto& f : filters) {
        RunFilter filter;
        filter.reviewState = QString::fromLatin1(f.state);
        QStringList found;
        QString error;
        ASSERT_TRUE(m_store.select(
            filter,
            [&](const RunRecord& r) {
                found << r.runId;
                return true;
            },
            &error));
        EXPECT_EQ(found, f.runs) << f.state;
        // count() must agree with what select() walks for the same filter.
        EXPECT_EQ(m_store.count(filter, &error), f.runs.size()) << f.state;
    }
}

// Checks the whole history in order, SetUp's events included. An event added anywhere in account
// handling shows up here as a mismatch.
TEST_P(SignaturesTest, AccountChangesAndRefusedSignInsAreEventsWithoutThePassword) {
    Accounts accounts(m_store);
    Account refused;
    EXPECT_FALSE(accounts.signIn(QStringLiteral("ann"), "secret-typed", &refused).ok());
    EXPECT_FALSE(accounts.signIn(QStringLiteral("nobody"), "secret-typed", &refused).ok());
    ASSERT_TRUE(accounts.changePassword(m_root, QStringLiteral("ann"), "new-pw").ok());
    ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("dan"), false).ok());

    const std::vector<ChainEvent> all = events();
    std::vector<std::pair<QString, QString>> seen; // action, subject
    for (const ChainEvent& e : all) {
        seen.emplace_back(e.action, e.subject);
        EXPECT_FALSE(e.toJson().contains("secret-typed")) << e.toJson().toStdString();
        EXPECT_FALSE(e.toJson().contains("new-pw"));
        // Times are kept in UTC, marked by the closing Z.
        EXPECT_TRUE(e.recordedAt.endsWith(QLatin1Char('Z')));
    }
    // The first seven come from SetUp and the last four from the calls above. Root's successful
    // sign-in and the five recorded runs are not in the list: neither makes an event.
    const std::vector<std::pair<QString, QString>> expected = {
        {ChainEvent::kAccountAdded, QStringLiteral("root")},
        {ChainEvent::kAccountAdded, QStringLiteral("ann")},
        {ChainEvent::kAccountAdded, QStringLiteral("bob")},
        {ChainEvent::kAccountAdded, QStringLiteral("cat")},
        {ChainEvent::kAccountAdded, QStringLiteral("eve")},
        {ChainEvent::kAccountAdded, QStringLiteral("dan")},
        {ChainEvent::kAccountDisabled, QStringLiteral("dan")},
        {ChainEvent::kSignInRefused, QStringLiteral("ann")},
        {ChainEvent::kSignInRefused, QStringLiteral("nobody")},
        {ChainEvent::kPasswordChanged, QStringLiteral("ann")},
        {ChainEvent::kAccountEnabled, QStringLiteral("dan")},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(all[1].userName, QStringLiteral("root"));
    // A new account is described by its roles and then its full name.
    EXPECT_EQ(all[1].newValue, QStringLiteral("operator; ANN"));
    EXPECT_EQ(all[6].oldValue, QStringLiteral("enabled"));
    EXPECT_EQ(all[6].newValue, QStringLiteral("disabled"));
    EXPECT_EQ(all[8].userName, QStringLiteral("nobody")); // the name as typed

    EventFilter byRoot;
    byRoot.userName = QStringLiteral("root");
    // Of the eleven events, the two refused sign-ins stand under the names typed, ann and nobody,
    // which leaves nine. The creation of root counts as root's own.
    EXPECT_EQ(events(byRoot).size(), 9u);
    QString error;
    const ResultsStore::Verdict verdict = m_store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    // The runs, and the row where signed records begin (not in the audit trail).
    EXPECT_EQ(verdict.rows, qint64(all.size()) + 5 + 1);
    EXPECT_TRUE(verdict.signedRecords);
}

// Builds the chain once untouched to learn the signature's row, then rebuilds it for each case,
// alters it with raw SQL and expects verify to name the row where the chain breaks.
TEST_P(SignaturesTest, VerifyFindsASignatureChangedRemovedOrForged) {
    ASSERT_TRUE(sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-1")}).ok());
    // A row after the signature is needed: its previous hash is what gives away a signature
    // rewritten together with its own hash.
    addRun(6, "ann");
    QString error;
    const ResultsStore::Verdict before = m_store.verify(&error);
    ASSERT_TRUE(before.whole);
    EventFilter ofRun;
    ofRun.runId = QStringLiteral("run-1");
    ChainEvent signature = events(ofRun).front();
    // The position in the whole chain, runs included. The rebuilt stores get the same rows in the
    // same order, so this number holds for them too.
    const qint64 row = m_store.positionOf(signature.hash, &error);
    ASSERT_GT(row, 0);
    EXPECT_EQ(m_store.head(&error)->rows, before.rows);

    const struct {
        const char* what;
        QString sql;
        // Where the break shows depends on the change. A changed meaning no longer fits the hash
        // in its own row, and a removed signature is missed at that same row. Rewritten with a
        // matching hash, the row looks right by itself, and the next one, which still holds the
        // old hash, breaks at row + 1. The inserted row sits at row + 1 and carries a copied hash
        // that does not fit its contents.
        qint64 brokenRow;
        const char* problem;
    } cases[] = {
        {"its meaning changed",
         QStringLiteral("UPDATE events SET meaning = 'approved' WHERE "
                        "action = 'signature'"),
         row, "changed"},
        {"it was removed", QStringLiteral("DELETE FROM events WHERE action = 'signature'"), row,
         "removed"},
        // FORGED: the signature's hash as its forger would compute it.
        {"it was rewritten with its hash",
         QStringLiteral("UPDATE events SET meaning = 'approved', hash = 'FORGED' WHERE action = "
                        "'signature'"),
         row + 1, "removed or changed"},
        {"one was slipped in between",
         QStringLiteral("INSERT INTO events (seq, event_id, recorded_at, host, action, user_name, "
                        "full_name, subject, run_id, meaning, reason, old_value, new_value, "
                        "previous_hash, hash) SELECT seq + 1, 'x', recorded_at, host, action, "
                        "'bob', 'BOB', subject, 'run-2', meaning, reason, old_value, new_value, "
                        "hash, hash FROM events WHERE action = 'signature'"),
         row + 1, "changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a store of its own, made the same way.
        m_store.close();
        // The setup, the signature and run-6 are repeated in the order used above, as the expected
        // rows count on it.
        SetUp();
        ASSERT_TRUE(sign("bob", "pw", Meaning::Reviewed, {QStringLiteral("run-1")}).ok());
        addRun(6, "ann");
        // Triggers block updates and deletes on events, so they have to go before the raw SQL can
        // alter anything. PostgreSQL can switch them off for the table; SQLite has no such switch,
        // so there they are dropped.
        ASSERT_EQ(m_test->raw(m_test->postgres()
                                  ? QStringLiteral("ALTER TABLE events DISABLE TRIGGER USER")
                                  : QStringLiteral("DROP TRIGGER events_no_update; DROP TRIGGER "
                                                   "events_no_delete")),
                  QString());
        // Applies to the insert case alone, recognised by its SQL. Without this step the new row
        // would take the number that run-6 already has.
        if (c.sql.contains(QLatin1String("seq + 1"))) {
            // Room for the row slipped in: the rows after move one on.
            const QString move =
                QStringLiteral("UPDATE runs SET seq = seq + 1 WHERE seq > %1").arg(row);
            // The runs table has a trigger of its own against updates. Moving run-6 from row + 1
            // to row + 2 leaves no gap, so the inserted row is found by its hash and not by its
            // number.
            ASSERT_EQ(m_test->raw((m_test->postgres()
                                       ? QStringLiteral("ALTER TABLE runs DISABLE TRIGGER USER; ")
                                       : QStringLiteral("DROP TRIGGER runs_no_update; ")) +
                                  move),
                      QString());
        }
        // Read from this case's store before the change, then given the new meaning and hashed
        // over its true previous hash. Where the SQL has no FORGED in it, the replacement does
        // nothing.
        ChainEvent forged = events(ofRun).front();
        forged.meaning = meaningName(Meaning::Approved);
        ASSERT_EQ(m_test->raw(QString(c.sql).replace(QLatin1String("FORGED"),
                                                     forged.chainHash(forged.previousHash))),
                  QString());
        const ResultsStore::Verdict verdict = m_store.verify(&error);
        EXPECT_FALSE(verdict.whole);
        EXPECT_EQ(verdict.brokenRow, c.brokenRow);
        EXPECT_TRUE(verdict.problem.contains(QLatin1String(c.problem)))
            << verdict.problem.toStdString();
        // The broken row may be an event or a run, so at least one of the two ids must say which
        // record it is.
        EXPECT_FALSE(verdict.brokenEventId.isEmpty() && verdict.brokenRunId.isEmpty());
    }
}

// Two approvals of the same run are not a conflict: both must be stored, one after the other in
// the chain. As run-2 was measured by cat and corrected by nobody, both bob and eve may approve
// it.
TEST_P(SignaturesTest, TwoReviewersApprovingOneRunAtOnceAreBothKept) {
    auto approve = [this](const char* who) {
        // Each call opens a store of its own, so the two threads do not share m_store. It connects
        // with the reviewer's address, not the owner's that the fixture uses.
        ResultsStore store;
        QString error;
        const auto location = StoreLocation::parse(m_test->reviewerUrl(), &error);
        if (!store.open(*location, &error))
            return false;
        Accounts accounts(store);
        std::vector<ChainEvent> signatures;
        const Accounts::Result signed_ =
            accounts.sign(QString::fromLatin1(who), "pw", Meaning::Approved, QString(),
                          {QStringLiteral("run-2")}, signatures);
        // The reason is printed as a warning, since the caller gets back nothing but true or
        // false.
        if (!signed_.ok())
            qWarning("%s", qPrintable(signed_.message));
        return signed_.ok() &&
               store.appendEvents(signatures, &error) == ResultsStore::Append::Added;
    };
    // Written by the other thread and read after wait() has returned, so it needs no lock.
    bool firstOk = false;
    QThread* other = QThread::create([&] { firstOk = approve("bob"); });
    other->start();
    // Runs on the test's own thread while the other one is working, which is what brings the two
    // approvals together.
    const bool secondOk = approve("eve");
    // The thread must have ended before it is deleted, as destroying a running QThread aborts the
    // program; the object from QThread::create belongs to the caller.
    other->wait();
    delete other;
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    EventFilter signatures;
    signatures.actions = {ChainEvent::kSignature};
    EXPECT_EQ(events(signatures).size(), 2u);
    QString error;
    // Had both appends linked to the same previous row, the two signatures would be there but the
    // chain would not verify.
    EXPECT_TRUE(m_store.verify(&error).whole);
}

// Runs each test above once per database; the last argument makes the database name the ending of
// the test's name, in place of an index.
INSTANTIATE_TEST_SUITE_P(Databases, SignaturesTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
