// The PostgreSQL roles of StoreRoles.h on the test cluster: what the station
// and reviewer roles may do (record, publish, sign, manage accounts) and what
// the database refuses them whatever program they use (changing, removing or
// truncating the chain, altering its tables or their triggers, taking them
// over); a store made before the roles handed to its owner; role names that
// are never pasted into SQL unchecked.
#include "core/results/StoreRoles.h"
#include "TestStores.h"
#include "core/accounts/Accounts.h"

#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// A fresh PostgreSQL database comes with the fixture for each TEST_F, and the tests pick their
// database role by choosing among the TestStore's URLs. Calls through ResultsStore and Accounts
// show what the programs can do, while raw SQL shows what the server itself refuses. The migration
// and handover tests first spoil the store as superuser, see the station fail to open it, repair
// it and open it again. The last test uses no fixture and needs no cluster: it checks role names,
// and the tool's exit codes and printed SQL.
class StoreRolesTest : public ::testing::Test {
protected:
    // The macro's GTEST_SKIP returns from SetUp, and googletest then leaves the test body out, so
    // the bodies can use the URLs without asking whether there is a cluster.
    void SetUp() override { SKIP_WITHOUT(m_test); }

    // A failed ASSERT returns from this helper only, so the calling test goes on, already marked
    // as failed. The URL must be one that parses, as the optional is dereferenced directly.
    void openAs(ResultsStore& store, const QString& url) {
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(url, &error), &error)) << error.toStdString();
    }

    // Built with the fixture object, before SetUp runs: by then the database and its roles exist,
    // or the URL is empty. Its destructor drops the database.
    TestStore m_test{QStringLiteral("postgres")};
};

// Host, port, program and unit number are the same on each call, so a second publish meets the
// rows of the first.
StationLiveState oneUnit() {
    StationLiveState state;
    state.host = QStringLiteral("LAB-A");
    state.port = QStringLiteral("COM1");
    state.program = QStringLiteral("zelv-run");
    state.heartbeatAt = utcNowText();
    UnitLiveState unit;
    unit.unit = 1;
    unit.present = true;
    state.units.push_back(unit);
    return state;
}

// The steps build on each other over two connections to one database: the accounts must exist
// before the station signs in, and the run must be recorded before it is signed.
TEST_F(StoreRolesTest, TheStationRecordsAndPublishesAndTheReviewerSignsAndManagesAccounts) {
    ResultsStore station;
    ResultsStore reviewer;
    openAs(station, m_test.url());
    openAs(reviewer, m_test.reviewerUrl());
    QString error;

    Accounts managing(reviewer);
    // Nobody acts for the first account (std::nullopt), as there is no admin yet; the next one is
    // added by root, whose Account comes from signing in.
    ASSERT_TRUE(managing
                    .add(std::nullopt, QStringLiteral("root"), QStringLiteral("Root"), Role::Admin,
                         "root-pw")
                    .ok());
    Account root;
    ASSERT_TRUE(managing.signIn(QStringLiteral("root"), "root-pw", &root).ok());
    ASSERT_TRUE(
        managing.add(root, QStringLiteral("rev"), QStringLiteral("Rev"), Role::Reviewer, "rev-pw")
            .ok());
    // From here on only rev-pw2 is right for rev. Disabling and enabling again leaves the account
    // fit for the sign-in and the signature below.
    ASSERT_TRUE(managing.changePassword(root, QStringLiteral("rev"), "rev-pw2").ok());
    ASSERT_TRUE(managing.setDisabled(root, QStringLiteral("rev"), true).ok());
    ASSERT_TRUE(managing.setDisabled(root, QStringLiteral("rev"), false).ok());

    RunRecord run = resultRun(QStringLiteral("run"), 1);
    run.operatorName = QStringLiteral("op");
    ASSERT_EQ(station.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    ChainEvent setting = newChainEvent(ChainEvent::kSetting, QStringLiteral("op"));
    setting.subject = QStringLiteral("Checks/Limit");
    ASSERT_EQ(station.appendEvent(setting, &error), ResultsStore::Append::Added)
        << error.toStdString();
    ASSERT_TRUE(station.publishState(oneUnit(), &error)) << error.toStdString();
    ASSERT_TRUE(station.publishState(oneUnit(), &error)) << error.toStdString(); // in place
    // A wrong password typed at a station counts, and is an event.
    Accounts atStation(station);
    Account ignored;
    EXPECT_EQ(atStation.signIn(QStringLiteral("rev"), "wrong", &ignored).outcome,
              Accounts::Outcome::Refused);
    Account rev;
    // One wrong try does not lock the account: the right password still signs in, over the
    // station's connection.
    ASSERT_TRUE(atStation.signIn(QStringLiteral("rev"), "rev-pw2", &rev).ok());
    // ... but a station makes no account.
    EXPECT_FALSE(
        atStation.add(root, QStringLiteral("mallory"), QStringLiteral("M"), Role::Admin, "pw")
            .ok());

    // sign hands its events back in this vector, and appendEvents then puts them in the chain.
    std::vector<ChainEvent> signatures;
    ASSERT_TRUE(
        Accounts(reviewer)
            .sign(QStringLiteral("rev"), "rev-pw2", Meaning::Approved, {}, {run.runId}, signatures)
            .ok());
    ASSERT_EQ(reviewer.appendEvents(signatures, &error), ResultsStore::Append::Added)
        << error.toStdString();
    // The reviewer's PC records no runs; its station program publishes its
    // live state.
    RunRecord other = resultRun(QStringLiteral("run"), 2);
    // The id is run-2, new to this store, so the failure cannot come from a duplicate.
    EXPECT_EQ(reviewer.append(other, &error), ResultsStore::Append::Failed);
    EXPECT_TRUE(reviewer.publishState(oneUnit(), &error)) << error.toStdString();

    // The chain now holds rows written under both roles and must verify across them, read here by
    // the station.
    const ResultsStore::Verdict verdict = station.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    QHash<QString, ReviewState> states;
    ASSERT_TRUE(station.reviewStates({run.runId}, states, &error));
    EXPECT_EQ(states.value(run.runId).state, QStringLiteral("approved"));
}

// Nine statements on two tables under two roles make 36 attempts, and each must fail with
// PostgreSQL's own refusal. The rows recorded first give them something to hit and the last check
// a known count.
TEST_F(StoreRolesTest, NeitherRoleChangesRemovesOrTakesOverTheChain) {
    {
        ResultsStore station;
        openAs(station, m_test.url());
        QString error;
        RunRecord run = resultRun(QStringLiteral("run"), 1);
        ASSERT_EQ(station.append(run, &error), ResultsStore::Append::Added);
        ChainEvent setting = newChainEvent(ChainEvent::kSetting, QStringLiteral("op"));
        ASSERT_EQ(station.appendEvent(setting, &error), ResultsStore::Append::Added);
    }
    // %1 becomes the table's name; SET ROLE has none and just runs once for each table. PostgreSQL
    // words its refusals in two ways: a missing privilege is "permission denied", while ALTER and
    // DROP ask for ownership and say "must be owner".
    const char* const statements[] = {
        "UPDATE %1 SET hash = 'x'",
        "DELETE FROM %1",
        "TRUNCATE %1",
        "ALTER TABLE %1 ADD COLUMN extra TEXT",
        "ALTER TABLE %1 DISABLE TRIGGER USER",
        "ALTER TABLE %1 DISABLE TRIGGER ALL",
        "ALTER TABLE %1 OWNER TO CURRENT_USER",
        "DROP TABLE %1",
        "SET ROLE zelv_owner",
    };
    for (const QString& url : {m_test.url(), m_test.reviewerUrl()}) {
        for (const char* table : {"runs", "events"}) {
            for (const char* statement : statements) {
                const QString sql = QString::fromLatin1(statement).arg(QLatin1String(table));
                SCOPED_TRACE(url.toStdString() + ": " + sql.toStdString());
                // Each call opens a connection of its own, so nothing carries over from one
                // statement to the next. A statement that succeeds returns an empty text, which
                // matches neither phrase and fails the test.
                const QString refusal = TestStore::rawOn(url, sql);
                EXPECT_TRUE(refusal.contains(QLatin1String("permission denied")) ||
                            refusal.contains(QLatin1String("must be owner")))
                    << refusal.toStdString();
            }
        }
        // Nor a name, full name or roles of an account, nor the schema.
        for (const char* sql : {"UPDATE accounts SET roles = 'admin'", "DELETE FROM accounts",
                                "INSERT INTO schema_version (version) VALUES (99)",
                                "CREATE TABLE runs_copy (x INTEGER)",
                                "CREATE OR REPLACE FUNCTION "
                                "zelv_lock_chain() RETURNS void LANGUAGE sql "
                                "AS 'SELECT 1'"}) {
            SCOPED_TRACE(url.toStdString() + ": " + sql);
            // The SQL is split at semicolons before it runs, so the function body above is written
            // without one.
            const QString refusal = TestStore::rawOn(url, QString::fromLatin1(sql));
            EXPECT_TRUE(refusal.contains(QLatin1String("permission denied")) ||
                        refusal.contains(QLatin1String("must be owner")))
                << refusal.toStdString();
        }
    }
    // The chain is as the station left it.
    ResultsStore store;
    openAs(store, m_test.url());
    QString error;
    const ResultsStore::Verdict verdict = store.verify(&error);
    EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
    // The run and the setting event count together: two tables, one chain.
    EXPECT_EQ(verdict.rows, 2);
}

// A station cannot bring a schema up to date; it says so and changes nothing.
// The owner can, and the station opens the store then.
TEST_F(StoreRolesTest, OnlyTheOwnerMigratesAndTheStationOpensACurrentStore) {
    // raw works as the superuser, who may drop the table whoever owns it. Opening the store then
    // has a table to create, which the station role may not do.
    ASSERT_EQ(m_test.raw(QStringLiteral("DROP TABLE station_units")), QString());
    ResultsStore station;
    QString error;
    EXPECT_FALSE(station.open(*StoreLocation::parse(m_test.url(), &error), &error));
    EXPECT_TRUE(error.contains(QLatin1String("permission denied"))) << error.toStdString();
    // Opening is what migrates: the owner's open puts the table back, and nothing else is needed
    // from this connection.
    ResultsStore owner;
    openAs(owner, m_test.ownerUrl());
    owner.close();
    // Grants vanish with a dropped table, so the new one needs its own before a station can
    // publish into it.
    ASSERT_EQ(TestStore::rawOn(m_test.ownerUrl(),
                               QStringLiteral("GRANT SELECT, INSERT, UPDATE ON station_units TO "
                                              "zelv_station")),
              QString());
    // The object whose open failed above is used again: a failed open does not spoil it.
    openAs(station, m_test.url());
    EXPECT_TRUE(station.publishState(oneUnit(), &error)) << error.toStdString();
}

// A store made before the roles, by whoever connected, is handed to the
// owner by setup-roles --apply, and the stations record in it.
TEST_F(StoreRolesTest, SetUpOnAStoreMadeBeforeTheRolesHandsItToTheOwner) {
    {
        // Recorded before the handover, so that an existing chain has to survive it, not just
        // empty tables.
        ResultsStore station;
        openAs(station, m_test.url());
        QString error;
        RunRecord run = resultRun(QStringLiteral("old"), 1);
        ASSERT_EQ(station.append(run, &error), ResultsStore::Append::Added);
    }
    // As a lab's first store was: everything the superuser's, no grants.
    QString sql;
    // The statements are joined into one text; raw splits it at the semicolons and runs them in
    // turn, stopping at the first error.
    for (const QString& table : kStoreTables)
        sql += QStringLiteral("ALTER TABLE %1 OWNER TO zelv; REVOKE ALL ON %1 FROM zelv_station, "
                              "zelv_reviewer;")
                   .arg(table);
    ASSERT_EQ(m_test.raw(sql), QString());
    {
        // Shows that taking the grants away worked; otherwise the station's success after the tool
        // would prove nothing.
        ResultsStore station;
        QString error;
        EXPECT_FALSE(station.open(*StoreLocation::parse(m_test.url(), &error), &error));
        EXPECT_TRUE(error.contains(QLatin1String("permission denied"))) << error.toStdString();
    }
    QProcess tool;
    // Connects as the superuser, who may give zelv's tables to another owner. Without --apply the
    // tool would only print the SQL.
    tool.start(QStringLiteral(ZELV_RESULTS_PATH),
               {QStringLiteral("--db"), m_test.superuserUrl(), QStringLiteral("setup-roles"),
                QStringLiteral("--apply")});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    EXPECT_TRUE(tool.readAllStandardOutput().startsWith("roles set up on "));

    // raw reports nothing but errors, so the query turns a wrong owner into one: a table of
    // zelv_owner gives 1/1 and an empty text, any other 1/0, a division by zero.
    const QString owners = QStringLiteral("SELECT 1/COUNT(*) FROM pg_tables WHERE tableowner = "
                                          "'zelv_owner' AND tablename = '%1'");
    for (const QString& table : kStoreTables)
        EXPECT_EQ(m_test.raw(owners.arg(table)), QString()) << table.toStdString();
    ResultsStore station;
    openAs(station, m_test.url());
    QString error;
    RunRecord run = resultRun(QStringLiteral("old"), 2);
    EXPECT_EQ(station.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    // One run is from before the handover and one from after, and the chain must hold across both.
    EXPECT_TRUE(station.verify(&error).whole);
}

TEST(StoreRoleNames, OnlyPlainIdentifiersAreTaken) {
    for (const char* name : {"zelv_station", "lab2_station", "_x", "a"})
        EXPECT_EQ(roleNameProblem(QString::fromLatin1(name)), QString()) << name;
    // PostgreSQL keeps 63 bytes of a name by default and cuts the rest, so 64 letters are refused
    // here and 63 accepted below.
    const QString tooLong(64, QLatin1Char('a'));
    // In turn: empty, a capital, a leading digit, a quote with SQL behind it, a space, the pg_
    // prefix PostgreSQL reserves, a letter outside ASCII, and one character too many.
    for (const QString& name :
         {QString(), QStringLiteral("Station"), QStringLiteral("2station"),
          QStringLiteral("x\"; DROP TABLE runs; --"), QStringLiteral("zelv station"),
          QStringLiteral("pg_station"), QStringLiteral("站"), tooLong})
        EXPECT_NE(roleNameProblem(name), QString()) << name.toStdString();
    EXPECT_EQ(roleNameProblem(QString(63, QLatin1Char('a'))), QString());

    // The tool refuses them before anything reaches a database.
    for (const QStringList& args :
         {QStringList{"--station", "x;drop"}, QStringList{"--owner", "Zelv"},
          QStringList{"--owner", "same", "--station", "same"}, QStringList{"--unknown", "x"}}) {
        // The store path does not exist, yet the exit code is 2 for bad arguments. Two good names
        // are refused as well when owner and station are the same.
        QProcess tool;
        tool.start(QStringLiteral(ZELV_RESULTS_PATH),
                   QStringList{QStringLiteral("--db"), QStringLiteral("/nonexistent/store"),
                               QStringLiteral("setup-roles")} +
                       args);
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(tool.readAllStandardOutput().isEmpty());
    }
    // Printed, the SQL names the roles asked for.
    QProcess tool;
    // Printing needs no store: the path does not exist and the exit code is still 0.
    tool.start(QStringLiteral(ZELV_RESULTS_PATH),
               {QStringLiteral("--db"), QStringLiteral("/nonexistent/store"),
                QStringLiteral("setup-roles"), QStringLiteral("--station"),
                QStringLiteral("line2_station")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QByteArray sql = tool.readAllStandardOutput();
    EXPECT_TRUE(sql.contains("GRANT INSERT ON TABLE \"public\".\"runs\", \"public\".\"events\" TO "
                             "\"line2_station\";"))
        << sql.constData();
    // No --owner was given, so the default name stands.
    EXPECT_TRUE(sql.contains("SET ROLE \"zelv_owner\";")) << sql.constData();
    // The default station name must be gone from the whole text, or some grants would go to a role
    // nobody asked for.
    EXPECT_FALSE(sql.contains("zelv_station")) << sql.constData();
}

} // namespace
