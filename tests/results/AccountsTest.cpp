// Accounts in the results store: what each role may do, signing in with its
// refusals and the lock after wrong passwords (on a clock the test moves),
// the database's own refusal to remove an account or change what must stay,
// and a store of the version before accounts brought up to date, on SQLite
// and on PostgreSQL.
#include "core/accounts/Accounts.h"
#include "TestStores.h"
#include "core/accounts/PasswordHash.h"
#include "core/accounts/SignInPolicy.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Tests accounts from the plain rules up to the tables beneath them. The first tests need no
// database: they check roles against actions, role names as text, password bytes and hashes, and
// the sign-in policy read from a settings profile. The AccountsTest cases run once per database on
// the fixture's m_store. Most of them begin with addRoot, which makes the first admin and leaves
// it signed in as m_root, the account later calls act for. Accounts is driven through its own
// calls, while m_test->raw sends SQL straight to the database to show what holds without it.
Account withRoles(Roles roles, bool disabled = false) {
    Account a;
    a.userName = QStringLiteral("someone");
    a.roles = roles;
    a.disabled = disabled;
    return a;
}

TEST(Roles, EachActionIsAllowedToItsRolesOnly) {
    const Account op = withRoles(Role::Operator);
    const Account reviewer = withRoles(Role::Reviewer);
    // Admin does not include the other roles: RunTest is false for it and becomes true only where
    // operator is held as well.
    const Account admin = withRoles(Role::Admin);
    const Account all = withRoles(Role::Operator | Role::Reviewer | Role::Admin);
    const Account operatorReviewer = withRoles(Role::Operator | Role::Reviewer);
    // Holds two roles, yet its column is false in each row: being disabled outweighs the roles.
    const Account disabledAdmin = withRoles(Role::Admin | Role::Operator, true);
    struct Case {
        Action action;
        // Rows fill these by position, and as all are bool a swapped pair would still compile. The
        // RunTest row reads: op yes, reviewer no, admin no, operatorReviewer yes, all yes,
        // disabledAdmin no.
        bool op, reviewer, admin, operatorReviewer, all, disabledAdmin;
    };
    const Case cases[] = {
        {Action::RunTest, true, false, false, true, true, false},
        {Action::CorrectRun, true, false, false, true, true, false},
        {Action::SignRuns, false, true, false, true, true, false},
        {Action::ManageAccounts, false, false, true, false, true, false},
        {Action::ChangeLimits, false, false, true, false, true, false},
        {Action::ChangeMethod, false, false, true, false, true, false},
        {Action::ChangePort, false, false, true, false, true, false},
        {Action::DeleteTubes, false, false, true, false, true, false},
        {Action::ChangeLimsFolder, false, false, true, false, true, false},
    };
    for (const Case& c : cases) {
        // The expectations are shared by all rows, so a failure needs the action's name to tell
        // which row it came from.
        const std::string name = actionName(c.action).toStdString();
        EXPECT_EQ(Accounts::allows(op, c.action), c.op) << name;
        EXPECT_EQ(Accounts::allows(reviewer, c.action), c.reviewer) << name;
        EXPECT_EQ(Accounts::allows(admin, c.action), c.admin) << name;
        EXPECT_EQ(Accounts::allows(operatorReviewer, c.action), c.operatorReviewer) << name;
        EXPECT_EQ(Accounts::allows(all, c.action), c.all) << name;
        EXPECT_EQ(Accounts::allows(disabledAdmin, c.action), c.disabledAdmin) << name;
    }
}

TEST(Roles, AreReadFromTheirNamesAndWrittenInOneOrder) {
    EXPECT_EQ(rolesFromText(QStringLiteral("admin,operator")), Role::Admin | Role::Operator);
    // A set of flags keeps no order, so the text has a fixed one of its own: admin is given first
    // here and written last.
    EXPECT_EQ(rolesText(Role::Admin | Role::Operator | Role::Reviewer),
              QStringLiteral("operator,reviewer,admin"));
    // One bad part spoils the whole text: "operator," gives no roles at all rather than operator
    // alone. Names are matched by exact case.
    for (const char* bad : {"", "root", "operator,", "operator,,admin", "Admin"})
        EXPECT_FALSE(rolesFromText(QString::fromLatin1(bad))) << bad;
}

TEST(Passwords, AnyUnicodeTextOfOneTo1024BytesIsTaken) {
    // 341 three-byte characters and one byte: exactly 1024 bytes.
    const QByteArray longest = QString(341, QChar(0x5bc6)).toUtf8() + "x";
    // Also guards the write to almost[1023] below, which needs exactly this length.
    ASSERT_EQ(longest.size(), 1024);
    // passwordProblem answers with an empty text when it has nothing against the password, and
    // with some text when it refuses.
    EXPECT_EQ(passwordProblem(longest), QString());
    EXPECT_EQ(passwordProblem(QByteArrayLiteral("\xf0\x9f\x94\x91 key")), QString());
    // One byte over the limit, 1025. The limit counts bytes, not characters: this text has only
    // 343 characters.
    EXPECT_NE(passwordProblem(longest + "y"), QString());
    EXPECT_NE(passwordProblem(QByteArray()), QString());
    // In UTF-8 the byte e9 opens a three-byte character, and here nothing follows it.
    EXPECT_NE(passwordProblem(QByteArrayLiteral("caf\xe9")), QString()); // Latin-1, not UTF-8

    const QByteArray hash = hashPassword(longest);
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_FALSE(hash.contains(longest));
    EXPECT_TRUE(passwordMatches(hash, longest));
    QByteArray almost = longest;
    // Only the last byte differs. A hash that took in just the beginning of a long password would
    // accept this one too.
    almost[1023] = 'y';
    EXPECT_FALSE(passwordMatches(hash, almost));
    EXPECT_FALSE(passwordMatches(hash, longest + "x"));
}

TEST(SignInPolicy, ComesFromTheProfileWithItsDefaults) {
    // A profile of its own, removed at the end.
    StationSettings settings;
    // Settings outlive the test, so a fresh random name keeps it from reading values left by an
    // earlier run or sharing them with one running now.
    settings.setProfileCompany(QStringLiteral("zelv-test-") +
                               QUuid::createUuid().toString(QUuid::Id128));
    struct Removal {
        QString company;
        // Done in a destructor so that the profile goes on every ordinary way out of the test.
        ~Removal() {
            QSettings profile(company, kProfileApplication);
            profile.clear();
            profile.sync();
            const QString file = profile.fileName();
            QFile::remove(file);
            // rmdir takes only an empty folder, so one that still holds other files stays.
            QDir().rmdir(QFileInfo(file).absolutePath());
        }
    } removal{settings.profileCompany()};
    EXPECT_EQ(SignInPolicy::fromProfile(settings).maxFailures, 5);
    EXPECT_EQ(SignInPolicy::fromProfile(settings).lockMinutes, 15);
    settings.setProfileValue(QStringLiteral("Security/MaxFailedSignIns"), 3);
    // Not a number: lockMinutes falls back to 15 instead of becoming 0, and the valid 3 beside it
    // still counts.
    settings.setProfileValue(QStringLiteral("Security/LockMinutes"), QStringLiteral("x"));
    EXPECT_EQ(SignInPolicy::fromProfile(settings).maxFailures, 3);
    EXPECT_EQ(SignInPolicy::fromProfile(settings).lockMinutes, 15);
}

class AccountsTest : public StoreTest {
protected:
    // Accounts are managed from the reviewers' PCs (StoreRoles.h).
    QString storeUrl() const override {
        // The flag matters when a store is opened. To change the role in mid-test, set m_asOwner,
        // then close and open the store again.
        return m_asOwner ? m_test->ownerUrl() : m_test->reviewerUrl();
    }
    bool m_asOwner = false;
    // An admin "root" (its password "root-pw") made as the store's first account.
    void addRoot(Accounts& accounts) {
        // nullopt stands for nobody signed in, which add accepts only while the store has no
        // accounts. A test must therefore call addRoot before making any other account.
        const Accounts::Result made =
            accounts.add(std::nullopt, QStringLiteral("root"), QStringLiteral("王 管理"),
                         Role::Admin, QByteArrayLiteral("root-pw"));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(made.ok()) << made.message.toStdString();
        ASSERT_TRUE(accounts.signIn(QStringLiteral("root"), "root-pw", &m_root).ok());
    }
    Accounts::Outcome signIn(Accounts& accounts, const char* user, const char* password,
                             QString* message = nullptr) {
        // Thrown away after the call, so signing in through this helper never changes m_root.
        Account account;
        const Accounts::Result result =
            accounts.signIn(QString::fromUtf8(user), QByteArray(password), &account);
        if (message)
            *message = result.message;
        return result.outcome;
    }

    // A copy taken when addRoot signed in. Later changes to the stored row, such as a lock or a
    // new password, do not show in it.
    Account m_root;
};

TEST_P(AccountsTest, AStoreWithoutAccountsAllowsEverythingWithoutSigningIn) {
    Accounts accounts(m_store);
    QString error;
    EXPECT_EQ(accounts.inUse(&error), false);
    // ManageAccounts is among them, which is what lets somebody make the first account.
    for (Action action :
         {Action::RunTest, Action::SignRuns, Action::ManageAccounts, Action::DeleteTubes})
        EXPECT_TRUE(accounts.permit(std::nullopt, action).ok()) << actionName(action).toStdString();
}

TEST_P(AccountsTest, TheFirstAccountIsAnAdminAndOnlyAnAdminAddsMore) {
    Accounts accounts(m_store);
    // A first account without the admin role would put the store in use with nobody able to add
    // another.
    EXPECT_EQ(
        accounts.add(std::nullopt, QStringLiteral("op"), QStringLiteral("Op"), Role::Operator, "pw")
            .outcome,
        Accounts::Outcome::Refused);
    EXPECT_EQ(accounts
                  .add(std::nullopt, QStringLiteral("root"), QStringLiteral("Root"), Role::Admin,
                       QByteArray())
                  .outcome,
              Accounts::Outcome::BadInput); // an empty password
    // Works only in a store still without accounts, so it also shows that the two failed calls
    // above stored nothing.
    addRoot(accounts);
    QString error;
    EXPECT_EQ(accounts.inUse(&error), true);
    // Now nobody, and nobody but an admin, adds accounts; nothing is allowed
    // without signing in.
    const Accounts::Result anonymous = accounts.add(std::nullopt, QStringLiteral("op"),
                                                    QStringLiteral("Op"), Role::Operator, "op-pw");
    EXPECT_EQ(anonymous.outcome, Accounts::Outcome::Refused);
    // The same call is allowed while the store is empty; the first account turns it round.
    EXPECT_EQ(accounts.permit(std::nullopt, Action::RunTest).outcome, Accounts::Outcome::Refused);
    ASSERT_TRUE(
        accounts.add(m_root, QStringLiteral("op"), QStringLiteral("Op"), Role::Operator, "op-pw")
            .ok());
    Account op;
    ASSERT_TRUE(accounts.signIn(QStringLiteral("op"), "op-pw", &op).ok());
    EXPECT_EQ(op.roles, Roles(Role::Operator));
    EXPECT_TRUE(accounts.permit(op, Action::RunTest).ok());
    const Accounts::Result byOperator =
        accounts.add(op, QStringLiteral("op2"), QStringLiteral("Op"), Role::Operator, "pw");
    EXPECT_EQ(byOperator.outcome, Accounts::Outcome::Refused);
    EXPECT_TRUE(byOperator.message.contains(QLatin1String("admin")))
        << byOperator.message.toStdString();
    // The admin may add accounts, so this is bad input and not a refusal: the name is taken, and
    // another full name does not help.
    EXPECT_EQ(
        accounts.add(m_root, QStringLiteral("op"), QStringLiteral("Again"), Role::Operator, "pw")
            .outcome,
        Accounts::Outcome::BadInput);
    std::vector<Account> list;
    ASSERT_TRUE(accounts.list(m_root, list).ok());
    // Just root and op: the anonymous, operator and duplicate attempts left no row.
    ASSERT_EQ(list.size(), 2u);
    // The list is expected by user name, op before root, although root was made first.
    EXPECT_EQ(list[1].fullName, QStringLiteral("王 管理"));
    EXPECT_FALSE(list[0].passwordHash.contains("op-pw"));
}

TEST_P(AccountsTest, RefusalsDoNotTellWhetherTheNameExists) {
    Accounts accounts(m_store);
    addRoot(accounts);
    ASSERT_TRUE(
        accounts.add(m_root, QStringLiteral("op"), QStringLiteral("Op"), Role::Operator, "op-pw")
            .ok());
    QString unknown, wrong, disabledWrong, disabledRight;
    EXPECT_EQ(signIn(accounts, "nobody", "op-pw", &unknown), Accounts::Outcome::Refused);
    EXPECT_EQ(signIn(accounts, "op", "nope", &wrong), Accounts::Outcome::Refused);
    // Disabled only after the wrong-password message was taken, so that one comes from an enabled
    // account.
    ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("op"), true).ok());
    EXPECT_EQ(signIn(accounts, "op", "nope", &disabledWrong), Accounts::Outcome::Refused);
    // Whole texts are compared, since any difference in wording would give away which names exist.
    EXPECT_EQ(unknown, wrong);
    EXPECT_EQ(disabledWrong, wrong);
    // Only who knows the password learns that the account is disabled.
    EXPECT_EQ(signIn(accounts, "op", "op-pw", &disabledRight), Accounts::Outcome::Refused);
    EXPECT_TRUE(disabledRight.contains(QLatin1String("disabled"))) << disabledRight.toStdString();
    // A disabled account that was signed in may do nothing.
    Account stale = m_root;
    // Only the copy is changed; the stored root stays enabled. The refusal therefore comes from
    // the account handed to permit.
    stale.disabled = true;
    EXPECT_EQ(accounts.permit(stale, Action::ManageAccounts).outcome, Accounts::Outcome::Refused);
    // Root is both the one asking and the only admin here. Disabling it would leave nobody to
    // enable accounts again.
    EXPECT_EQ(accounts.setDisabled(m_root, QStringLiteral("root"), true).outcome,
              Accounts::Outcome::Refused);
    // op has had two wrong passwords so far, below the default five, so no lock stands in the way
    // of the sign-in that follows.
    ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("op"), false).ok());
    EXPECT_EQ(signIn(accounts, "op", "op-pw"), Accounts::Outcome::Done);
}

TEST_P(AccountsTest, FiveWrongPasswordsLockTheAccountForFifteenMinutes) {
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
    // The lambda holds now by reference, so each assignment to now below moves the clock that
    // accounts sees.
    Accounts accounts(m_store, SignInPolicy{}, [&now] { return now; });
    addRoot(accounts);
    ASSERT_TRUE(
        accounts.add(m_root, QStringLiteral("op"), QStringLiteral("Op"), Role::Operator, "op-pw")
            .ok());
    // A right password between wrong ones starts the count again.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(signIn(accounts, "op", "wrong"), Accounts::Outcome::Refused);
    // Four failures are one short of the limit, so the right password still gets in.
    ASSERT_EQ(signIn(accounts, "op", "op-pw"), Accounts::Outcome::Done);
    // The fifth is refused like the four before it; the lock shows only when the right password is
    // refused too.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(signIn(accounts, "op", "wrong"), Accounts::Outcome::Refused);
    QString message;
    EXPECT_EQ(signIn(accounts, "op", "op-pw", &message), Accounts::Outcome::Refused);
    EXPECT_TRUE(message.contains(QLatin1String("locked"))) << message.toStdString();
    // 09:00 plus the default 15 minutes.
    EXPECT_TRUE(message.contains(QLatin1String("09:15"))) << message.toStdString();
    // Other accounts are not held by it.
    EXPECT_EQ(signIn(accounts, "root", "root-pw"), Accounts::Outcome::Done);
    // Wrong passwords while locked do not lengthen the lock.
    now = now.addSecs(14 * 60 + 59);
    // It is 09:14:59, the last second of the lock. This wrong try must neither count nor move the
    // end.
    EXPECT_EQ(signIn(accounts, "op", "wrong"), Accounts::Outcome::Refused);
    EXPECT_EQ(signIn(accounts, "op", "op-pw"), Accounts::Outcome::Refused);
    // Exactly 09:15:00, 900 seconds after the lock began: at its end time the lock is already
    // over.
    now = now.addSecs(1);
    EXPECT_EQ(signIn(accounts, "op", "op-pw"), Accounts::Outcome::Done);
    Account op;
    QString error;
    // Read through the store itself, to see that a successful sign-in clears both the count and
    // the lock time in the row.
    ASSERT_EQ(m_store.findAccount(QStringLiteral("op"), &op, &error), ResultsStore::Lookup::Found);
    EXPECT_EQ(op.failedAttempts, 0);
    EXPECT_FALSE(op.lockedUntil.isValid());
}

TEST_P(AccountsTest, TheLockFollowsThePolicyAndANewPasswordEndsIt) {
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
    // Two failures lock for one minute. The clock never moves in this test, so the lock cannot run
    // out and only the new password can end it.
    Accounts accounts(m_store, SignInPolicy{2, 1}, [&now] { return now; });
    addRoot(accounts);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(signIn(accounts, "root", "wrong"), Accounts::Outcome::Refused);
    EXPECT_EQ(signIn(accounts, "root", "root-pw"), Accounts::Outcome::Refused);
    // m_root was signed in before the lock and may still act, here on its own account.
    ASSERT_TRUE(accounts.changePassword(m_root, QStringLiteral("root"), "新的 密码").ok());
    // This counts as failure one of two. The next sign-in succeeds only because the new password
    // also set the old count back.
    EXPECT_EQ(signIn(accounts, "root", "root-pw"), Accounts::Outcome::Refused);
    EXPECT_EQ(signIn(accounts, "root", "新的 密码"), Accounts::Outcome::Done);
}

TEST_P(AccountsTest, TheDatabaseNeverRemovesAnAccountNorChangesWhatMustStay) {
    Accounts accounts(m_store);
    addRoot(accounts);
    struct Case {
        const char* sql;
        const char* refusal; // empty: allowed
    };
    // The cases run in order on the one root row. A refused statement leaves it as it was, and the
    // last update undoes the one before, so root can sign in afterwards.
    std::vector<Case> cases = {
        {"DELETE FROM accounts", "never deleted"},
        {"DELETE FROM accounts WHERE user_name = 'root'", "never deleted"},
        {"UPDATE accounts SET user_name = 'boss'", "keeps the name"},
        {"UPDATE accounts SET full_name = 'Someone Else'", "keeps the name"},
        {"UPDATE accounts SET roles = 'operator'", "keeps the name"},
        {"UPDATE accounts SET created_at = '2020-01-01T00:00:00.000Z'", "keeps the name"},
        {"UPDATE accounts SET disabled = 2", "CHECK"},
        {"UPDATE accounts SET failed_attempts = -1", "CHECK"},
        {"UPDATE accounts SET disabled = 1, failed_attempts = 3", ""},
        {"UPDATE accounts SET disabled = 0, failed_attempts = 0", ""},
    };
    // SQLite has no TRUNCATE. On PostgreSQL it does not fire the row triggers of DELETE, so it
    // needs a guard of its own.
    if (m_test->postgres())
        cases.push_back({"TRUNCATE accounts", "never deleted"});
    for (const Case& c : cases) {
        // raw returns the database's error text, or an empty one when the statement went through.
        const QString refusal = m_test->raw(QString::fromLatin1(c.sql));
        // Allowed statements need their own comparison: contains with an empty text is true for
        // any error. Case is ignored below because the two databases write "check" differently.
        if (*c.refusal == '\0')
            EXPECT_EQ(refusal, QString()) << c.sql;
        else
            EXPECT_TRUE(refusal.contains(QLatin1String(c.refusal), Qt::CaseInsensitive))
                << c.sql << ": " << refusal.toStdString();
    }
    EXPECT_EQ(signIn(accounts, "root", "root-pw"), Accounts::Outcome::Done);
    std::vector<Account> list;
    QString error;
    ASSERT_TRUE(m_store.listAccounts(list, &error)) << error.toStdString();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].roles, Roles(Role::Admin));
}

TEST_P(AccountsTest, AStoreOfTheVersionBeforeAccountsIsBroughtUpToDate) {
    // Bringing a schema up to date is the owner's.
    m_asOwner = true;
    // The store was opened under the reviewer's URL; closing and opening it again makes the
    // owner's URL take effect.
    m_store.close();
    open(m_store);
    // Gives the old store a chain of three runs, so that verify has something to find whole after
    // the update.
    for (int n = 1; n <= 3; ++n) {
        RunRecord run = resultRun(QStringLiteral("old"), n);
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    m_store.close();
    // The store as the version before made it: no accounts table, and none
    // of what came after.
    ASSERT_EQ(m_test->raw(QStringLiteral(
                  "DROP TABLE station_units; DROP TABLE events; DROP INDEX runs_corrects; DROP "
                  "TABLE accounts; DELETE FROM schema_version WHERE "
                  "version >= 5")),
              QString());
    // Opening this one is what adds the missing tables; the count of 0 below could not be read
    // without an accounts table.
    ResultsStore store;
    open(store);
    QString error;
    EXPECT_EQ(store.accountCount(&error), 0) << error.toStdString();
    const ResultsStore::Verdict verdict = store.verify(&error);
    EXPECT_TRUE(verdict.whole);
    // The three runs came through: neither the dropped tables nor the update touched the chain.
    EXPECT_EQ(verdict.rows, 3);
    Accounts accounts(store);
    EXPECT_TRUE(accounts.permit(std::nullopt, Action::RunTest).ok());
    EXPECT_EQ(m_test->raw(QStringLiteral("DELETE FROM accounts")), QString()); // no rows yet
    ASSERT_TRUE(
        accounts
            .add(std::nullopt, QStringLiteral("root"), QStringLiteral("Root"), Role::Admin, "pw")
            .ok());
    // The same statement went through above on an empty table. With root's row in it, it is
    // refused, so the update brought the guard along with the table.
    EXPECT_TRUE(m_test->raw(QStringLiteral("DELETE FROM accounts"))
                    .contains(QLatin1String("never deleted")));
}

// The value picks the database and also ends the test's name, so a failure report shows which one
// it was.
INSTANTIATE_TEST_SUITE_P(Databases, AccountsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
