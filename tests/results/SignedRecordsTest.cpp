// What verify proves with signatures, on SQLite and on PostgreSQL: every
// forgery that someone with the rights every station has (or a database
// administrator who turns the triggers off) can make is named - a signature
// row inserted with a correct chain hash, one signed with the wrong key or by
// nobody's account, an account whose roles were raised, whose password hash
// was swapped or which was deleted - while a store made before signatures
// reports its unsigned rows as older, not as broken, and the ordinary path
// (sign-in, signing, password changes) verifies whole. A station pins the
// trust root it first sees and is told when a store's root is another.
#include "TestStores.h"
#include "core/accounts/Accounts.h"
#include "core/accounts/PasswordHash.h"
#include "core/accounts/SigningKey.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/results/StationKeys.h"
#include "core/results/TrustRoot.h"
#include "core/settings/StationSettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString quoted(const QString& text) {
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

class SignedRecordsTest : public StoreTest {
public:
    // One store here records runs, manages the accounts and signs: its owner's.
    QString storeUrl() const override { return m_test->ownerUrl(); }

    // A new, empty store of the same kind in place of this one.
    void renewStore() {
        m_store.close();
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        open(m_store);
    }

    // The forgeries of the table below reach these.
    TestStore& db() { return *m_test; }
    std::optional<RunRecord> stored(const QString& runId, QString* error) {
        return m_store.find(runId, error);
    }

    // An admin (root), a reviewer (bob), an operator who also reviews (cat);
    // run-1 by cat, run-2 by ann (who has no account: a login name), and
    // bob's approval of run-1.
    void makeLab() {
        Accounts accounts(m_store);
        ASSERT_TRUE(accounts
                        .add(std::nullopt, QStringLiteral("root"), QStringLiteral("王 管理"),
                             Role::Admin, "root-pw")
                        .ok());
        ASSERT_TRUE(accounts.signIn(QStringLiteral("root"), "root-pw", &m_root).ok());
        ASSERT_TRUE(
            accounts
                .add(m_root, QStringLiteral("bob"), QStringLiteral("BOB"), Role::Reviewer, "bob-pw")
                .ok());
        ASSERT_TRUE(accounts
                        .add(m_root, QStringLiteral("cat"), QStringLiteral("CAT"),
                             Role::Operator | Role::Reviewer, "cat-pw")
                        .ok());
        addRun(1, "cat");
        addRun(2, "ann");
        ASSERT_TRUE(sign("bob", "bob-pw", QStringLiteral("run-1")).ok());
    }

    void addRun(int n, const char* by) {
        RunRecord run = resultRun(QStringLiteral("run"), n);
        run.operatorName = QString::fromLatin1(by);
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }

    Accounts::Result sign(const char* who, const QByteArray& password, const QString& run) {
        Accounts accounts(m_store);
        std::vector<ChainEvent> signatures;
        const Accounts::Result result = accounts.sign(QString::fromLatin1(who), password,
                                                      Meaning::Approved, {}, {run}, signatures);
        if (result.ok()) {
            QString error;
            EXPECT_EQ(m_store.appendEvents(signatures, &error), ResultsStore::Append::Added)
                << error.toStdString();
        }
        return result;
    }

    // Appends the event behind the program's back, with the hash the store
    // would give it: only the rights to insert and the store's own rules.
    void insertForged(ChainEvent event) {
        QString error;
        const std::optional<ChainPoint> head = m_store.head(&error);
        const std::optional<qint64> seq = m_store.newestSeq(&error);
        ASSERT_TRUE(head && seq) << error.toStdString();
        event.previousHash = head->hash;
        event.hash = event.chainHash(head->hash);
        QStringList values;
        for (const QString& field : ChainEvent::fieldNames())
            values << quoted(event.value(field));
        ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO events (seq, %1) VALUES (%2, %3)")
                                  .arg(ChainEvent::fieldNames().join(QStringLiteral(", ")))
                                  .arg(*seq + 1)
                                  .arg(values.join(QStringLiteral(", ")))),
                  QString());
    }

    ChainEvent approval(const char* by, const QString& run) {
        ChainEvent event = newChainEvent(ChainEvent::kSignature, QString::fromLatin1(by));
        event.runId = run;
        event.meaning = meaningName(Meaning::Approved);
        QString error;
        const std::optional<RunRecord> found = m_store.find(run, &error);
        EXPECT_TRUE(found) << error.toStdString();
        event.runHash = found ? found->hash : QString();
        return event;
    }

    // The account's key as whoever knows its password opens it.
    std::shared_ptr<const SigningKey> keyOf(const char* user, const QByteArray& password) {
        Account account;
        QString error;
        EXPECT_EQ(m_store.findAccount(QString::fromLatin1(user), &account, &error),
                  ResultsStore::Lookup::Found);
        return SigningKey::open(account.secretBox, password);
    }

    // Lets whoever owns the database change the accounts table as the
    // program never does.
    QString withoutAccountGuards(const QString& sql) {
        const QString off = m_test->postgres()
                                ? QStringLiteral("ALTER TABLE accounts DISABLE TRIGGER USER")
                                : QStringLiteral("DROP TRIGGER accounts_fixed; DROP TRIGGER "
                                                 "accounts_no_delete");
        return m_test->raw(off + QStringLiteral("; ") + sql);
    }

    ResultsStore::Verdict verified() {
        QString error;
        const ResultsStore::Verdict verdict = m_store.verify(&error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString();
        return verdict;
    }

    static QString findingsText(const ResultsStore::Verdict& verdict) {
        QStringList lines;
        for (const RecordFinding& f : verdict.findings)
            lines << QStringLiteral("row %1 (%2) %3: %4")
                         .arg(f.row)
                         .arg(f.eventId, f.userName, f.problem);
        return lines.join(QLatin1Char('\n'));
    }

    // The station this lab's signed runs come from, its keys in a folder of
    // the test's own.
    StationKeys& station() {
        if (!m_station)
            m_station = std::make_unique<StationKeys>(m_keyFolder.path());
        return *m_station;
    }

    // run-3 by cat, signed by the station at COM1, whose key root registers.
    void addSignedRun() {
        RunRecord run = resultRun(QStringLiteral("run"), 3);
        run.operatorName = QStringLiteral("cat");
        QString error;
        ASSERT_TRUE(station().sign(run, &error)) << error.toStdString();
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
        Accounts accounts(m_store);
        ASSERT_TRUE(
            accounts.trustStation(m_root, run.host, run.port, run.stationKey).ok());
    }

    // Appends the run behind the program's back, with the hash the store
    // would give it.
    void insertForgedRun(RunRecord run) {
        QString error;
        const std::optional<ChainPoint> head = m_store.head(&error);
        const std::optional<qint64> seq = m_store.newestSeq(&error);
        ASSERT_TRUE(head && seq) << error.toStdString();
        run.previousHash = head->hash;
        run.hashVersion = RunRecord::kHashVersion;
        run.hash = run.chainHash(head->hash);
        QStringList columns = RunRecord::fieldNames();
        QStringList values;
        for (const QString& field : columns) {
            const QVariant value = run.storedValue(field);
            values << (value.isNull()                            ? QStringLiteral("NULL")
                       : value.typeId() == QMetaType::QString ? quoted(value.toString())
                       : value.typeId() == QMetaType::Double
                           ? QString::number(value.toDouble(), 'g', 17)
                           : value.toString());
        }
        columns << QStringLiteral("hash_version") << QStringLiteral("station_key")
                << QStringLiteral("station_signature");
        values << QString::number(run.hashVersion) << quoted(run.stationKey)
               << quoted(run.stationSignature);
        ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO runs (seq, %1) VALUES (%2, %3)")
                                  .arg(columns.join(QStringLiteral(", ")))
                                  .arg(*seq + 1)
                                  .arg(values.join(QStringLiteral(", ")))),
                  QString());
    }

    // A run as the forger wants it: cat's result made better, as run-4.
    static RunRecord forgedRun() {
        RunRecord run = resultRun(QStringLiteral("run"), 4);
        run.operatorName = QStringLiteral("cat");
        run.result = 0.5555f;
        return run;
    }

    Account m_root;
    QTemporaryDir m_keyFolder;
    std::unique_ptr<StationKeys> m_station;
};

TEST_P(SignedRecordsTest, SigningInSigningAndPasswordChangesVerifyWholeUnderOneTrustRoot) {
    makeLab();
    QString error;
    const std::optional<QString> root = m_store.trustRoot(&error);
    ASSERT_TRUE(root && !root->isEmpty()) << error.toStdString();
    EXPECT_EQ(root, m_root.publicKey);

    Accounts accounts(m_store);
    // bob changes his own password: the same key, sealed anew.
    Account bob;
    ASSERT_TRUE(accounts.signIn(QStringLiteral("bob"), "bob-pw", &bob).ok());
    const QString bobKey = bob.publicKey;
    ASSERT_TRUE(accounts.changePassword(bob, QStringLiteral("bob"), "bob-new").ok());
    EXPECT_FALSE(keyOf("bob", "bob-pw"));
    ASSERT_TRUE(keyOf("bob", "bob-new"));
    EXPECT_EQ(keyOf("bob", "bob-new")->publicKey(), bobKey);
    // The admin sets cat's password: cat's old key cannot be opened by the
    // admin, so cat gets a new one.
    ASSERT_TRUE(sign("cat", "cat-pw", QStringLiteral("run-2")).ok());
    ASSERT_TRUE(accounts.changePassword(m_root, QStringLiteral("cat"), "cat-new").ok());
    Account cat;
    ASSERT_TRUE(accounts.signIn(QStringLiteral("cat"), "cat-new", &cat).ok());
    ASSERT_TRUE(cat.signingKey);
    ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("bob"), true).ok());
    ASSERT_TRUE(accounts.setDisabled(m_root, QStringLiteral("bob"), false).ok());
    ASSERT_TRUE(sign("bob", "bob-new", QStringLiteral("run-2")).ok());
    ASSERT_TRUE(sign("cat", "cat-new", QStringLiteral("run-2")).ok());

    const ResultsStore::Verdict verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
    EXPECT_TRUE(verdict.signedRecords);
    EXPECT_EQ(verdict.olderUnsigned, 0);
    // Three accounts added, two passwords changed, disabled and enabled;
    // four signatures, cat's first under the key it had then.
    EXPECT_EQ(verdict.signedChecked, 3 + 2 + 2 + 4);
    EXPECT_EQ(verdict.trustRoot, *root);
    EXPECT_EQ(keyFingerprint(*root).size(), 39); // eight groups of four
    EXPECT_EQ(normalisedFingerprint(keyFingerprint(*root).toUpper().remove(QLatin1Char(' '))),
              keyFingerprint(*root));
}

TEST_P(SignedRecordsTest, EveryForgeryIsNamed) {
    const struct Case {
        const char* what;
        std::function<void(SignedRecordsTest&)> forge;
        const char* named; // in a finding
        bool inChain;      // a row of the chain, not the accounts table
    } cases[] = {
        {"an operator's own approval inserted with a correct chain hash",
         [](SignedRecordsTest& t) { t.insertForged(t.approval("cat", QStringLiteral("run-1"))); },
         "is not signed", true},
        {"the same, signed with the operator's own key",
         [](SignedRecordsTest& t) {
             ChainEvent own = t.approval("cat", QStringLiteral("run-1"));
             own.signature = t.keyOf("cat", "cat-pw")->sign(own.signedBytes());
             t.insertForged(own);
         },
         "which they measured or corrected", true},
        {"a signature made with another key than the signer's",
         [](SignedRecordsTest& t) {
             ChainEvent forged = t.approval("bob", QStringLiteral("run-2"));
             forged.signature = SigningKey::generate()->sign(forged.signedBytes());
             t.insertForged(forged);
         },
         "not made with the key of bob", true},
        {"a signature cut off one run and put on another",
         [](SignedRecordsTest& t) {
             ChainEvent moved = t.approval("bob", QStringLiteral("run-2"));
             ChainEvent real = t.approval("bob", QStringLiteral("run-2"));
             real.signature = t.keyOf("bob", "bob-pw")->sign(real.signedBytes());
             moved.signature = real.signature;
             moved.eventId = real.eventId;
             moved.runId = QStringLiteral("run-1");
             t.insertForged(moved);
         },
         "not made with the key of bob", true},
        {"a signer who has no account",
         [](SignedRecordsTest& t) {
             ChainEvent nobody = t.approval("zed", QStringLiteral("run-2"));
             nobody.signature = SigningKey::generate()->sign(nobody.signedBytes());
             t.insertForged(nobody);
         },
         "zed, who has no account", true},
        {"an account added by someone who is no admin",
         [](SignedRecordsTest& t) {
             ChainEvent added = newChainEvent(ChainEvent::kAccountAdded, QStringLiteral("cat"));
             added.subject = QStringLiteral("mal");
             added.roles = QStringLiteral("admin");
             added.publicKey = SigningKey::generate()->publicKey();
             added.signature = t.keyOf("cat", "cat-pw")->sign(added.signedBytes());
             t.insertForged(added);
         },
         "who is no admin", true},
        {"a role raised in the accounts table",
         [](SignedRecordsTest& t) {
             EXPECT_EQ(t.withoutAccountGuards(QStringLiteral(
                           "UPDATE accounts SET roles = 'operator,reviewer,admin' WHERE "
                           "user_name = 'cat'")),
                       QString());
         },
         "holds the roles operator,reviewer,admin", false},
        {"a password hash swapped",
         [](SignedRecordsTest& t) {
             EXPECT_EQ(t.db().raw(QStringLiteral("UPDATE accounts SET password_hash = %1 "
                                                 "WHERE user_name = 'bob'")
                                      .arg(quoted(QString::fromUtf8(hashPassword("mine"))))),
                       QString());
         },
         "password hash or sealed key of bob", false},
        {"a key and sealed box swapped for the tamperer's",
         [](SignedRecordsTest& t) {
             const std::shared_ptr<const SigningKey> mine = SigningKey::generate();
             EXPECT_EQ(t.db().raw(QStringLiteral("UPDATE accounts SET public_key = %1, "
                                                 "secret_box = %2 WHERE user_name = 'bob'")
                                      .arg(quoted(mine->publicKey()),
                                           quoted(QString::fromLatin1(mine->seal("mine"))))),
                       QString());
         },
         "public key of bob", false},
        {"an account deleted",
         [](SignedRecordsTest& t) {
             EXPECT_EQ(t.withoutAccountGuards(
                           QStringLiteral("DELETE FROM accounts WHERE user_name = 'bob'")),
                       QString());
         },
         "bob was removed", false},
        {"an account disabled behind the program's back",
         [](SignedRecordsTest& t) {
             EXPECT_EQ(t.db().raw(QStringLiteral(
                           "UPDATE accounts SET disabled = 1 WHERE user_name = 'cat'")),
                       QString());
         },
         "cat is disabled", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each forgery on a lab of its own.
        if (&c != &cases[0])
            renewStore();
        makeLab();
        ASSERT_TRUE(verified().signaturesHold()) << findingsText(verified()).toStdString();
        c.forge(*this);
        const ResultsStore::Verdict verdict = verified();
        const QString text = findingsText(verdict);
        EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
        ASSERT_FALSE(verdict.findings.empty());
        const RecordFinding& finding = verdict.findings.front();
        if (c.inChain) {
            // Named by its place: the newest row, and its event id.
            EXPECT_EQ(finding.row, verdict.rows) << text.toStdString();
            EXPECT_FALSE(finding.eventId.isEmpty());
        } else {
            EXPECT_EQ(finding.row, 0) << text.toStdString();
        }
    }
}

// Once a station signs its runs, a run added by anyone else is named: with
// no signature, another key, a signature taken from another run, or a key
// registered by someone who is no admin. The runs from before stay older.
TEST_P(SignedRecordsTest, EveryForgedRunIsNamed) {
    const struct Case {
        const char* what;
        std::function<void(SignedRecordsTest&)> forge;
        const char* named;
    } cases[] = {
        {"a run inserted unsigned with a correct chain hash",
         [](SignedRecordsTest& t) { t.insertForgedRun(forgedRun()); },
         "carries no station signature"},
        {"a run signed with a key of the forger's own",
         [](SignedRecordsTest& t) {
             RunRecord run = forgedRun();
             StationKeys mine(t.m_keyFolder.filePath(QStringLiteral("mine")));
             QString error;
             ASSERT_TRUE(mine.sign(run, &error)) << error.toStdString();
             t.insertForgedRun(run);
         },
         "signed by a key no admin registered for the station station COM1"},
        {"a run carrying the signature of the station's genuine run",
         [](SignedRecordsTest& t) {
             QString error;
             const std::optional<RunRecord> genuine = t.stored(QStringLiteral("run-3"), &error);
             ASSERT_TRUE(genuine);
             RunRecord run = forgedRun();
             run.stationKey = genuine->stationKey;
             run.stationSignature = genuine->stationSignature;
             t.insertForgedRun(run);
         },
         "does not hold"},
        {"a run signed by a key an operator registered",
         [](SignedRecordsTest& t) {
             RunRecord run = forgedRun();
             StationKeys mine(t.m_keyFolder.filePath(QStringLiteral("mine")));
             QString error;
             ASSERT_TRUE(mine.sign(run, &error)) << error.toStdString();
             ChainEvent trusted = newChainEvent(ChainEvent::kStationTrusted, QStringLiteral("cat"));
             trusted.subject = run.host;
             trusted.newValue = run.port;
             trusted.publicKey = run.stationKey;
             trusted.signature = t.keyOf("cat", "cat-pw")->sign(trusted.signedBytes());
             t.insertForged(trusted);
             t.insertForgedRun(run);
         },
         "made by cat, who is no admin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each forgery on a lab of its own.
        if (&c != &cases[0])
            renewStore();
        makeLab();
        addSignedRun();
        ResultsStore::Verdict verdict = verified();
        ASSERT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
        EXPECT_EQ(verdict.runs.registered, 1);
        EXPECT_EQ(verdict.runs.older, 2); // run-1 and run-2, from before
        c.forge(*this);
        verdict = verified();
        const QString text = findingsText(verdict);
        EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
        // The forged run is named by its place and its run id.
        const auto named = std::find_if(verdict.findings.begin(), verdict.findings.end(),
                                        [](const RecordFinding& f) {
                                            return f.runId == QLatin1String("run-4");
                                        });
        ASSERT_NE(named, verdict.findings.end()) << text.toStdString();
        EXPECT_EQ(named->row, verdict.rows);
        EXPECT_EQ(verdict.runs.registered, 1);
    }
}

// Without accounts nobody can register a station's key: its runs are
// counted as signed by an unregistered key, not named as forgeries, and a
// changed one is still named.
TEST_P(SignedRecordsTest, WithoutAccountsStationRunsAreCountedAndAChangedOneNamed) {
    for (int n = 1; n <= 2; ++n) {
        RunRecord run = resultRun(QStringLiteral("run"), n);
        QString error;
        ASSERT_TRUE(station().sign(run, &error));
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    ResultsStore::Verdict verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.runs.unregistered, 2);
    ASSERT_EQ(verdict.runs.unregisteredKeys.size(), 1);
    EXPECT_TRUE(verdict.runs.unregisteredKeys.front().startsWith(QLatin1String("station COM1 ")));
    EXPECT_TRUE(verdict.runs.unregisteredKeys.front().endsWith(QLatin1String("(2 runs)")));

    insertForgedRun(forgedRun());
    verdict = verified();
    ASSERT_EQ(verdict.findings.size(), 1u) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.findings.front().runId, QStringLiteral("run-4"));
}

TEST_P(SignedRecordsTest, AnOlderStoresUnsignedRowsAreOlderUntilItMovesToSignedRecords) {
    // A store as the program before signatures left it: an admin and a
    // reviewer whose accounts have no keys, their events unsigned, and an
    // approval without a signature.
    for (const char* who : {"root", "bob"}) {
        const QString name = QString::fromLatin1(who);
        ASSERT_EQ(
            m_test->raw(QStringLiteral("INSERT INTO accounts (user_name, full_name, roles, "
                                       "password_hash, created_at) VALUES (%1, %2, %3, %4, "
                                       "'2026-01-01T00:00:00.000Z')")
                            .arg(quoted(name), quoted(name.toUpper()),
                                 quoted(name == QLatin1String("root") ? QStringLiteral("admin")
                                                                      : QStringLiteral("reviewer")),
                                 quoted(QString::fromUtf8(hashPassword(name.toUtf8()))))),
            QString());
        ChainEvent added = newChainEvent(ChainEvent::kAccountAdded, QStringLiteral("root"));
        added.subject = name;
        added.newValue = (name == QLatin1String("root") ? QStringLiteral("admin; ")
                                                        : QStringLiteral("reviewer; ")) +
                         name.toUpper();
        QString error;
        ASSERT_EQ(m_store.appendEvent(added, &error), ResultsStore::Append::Added);
    }
    addRun(1, "ann");
    ChainEvent old = approval("bob", QStringLiteral("run-1"));
    old.runHash.clear();
    QString error;
    ASSERT_EQ(m_store.appendEvent(old, &error), ResultsStore::Append::Added);

    ResultsStore::Verdict verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.olderUnsigned, 3);
    EXPECT_FALSE(verdict.signedRecords);
    EXPECT_TRUE(verdict.trustRoot.isEmpty());

    // At their next sign-in the accounts make their keys; the first of them
    // moves the store to signed records, the first admin's is the trust root.
    Accounts accounts(m_store);
    Account root;
    ASSERT_TRUE(accounts.signIn(QStringLiteral("root"), "root", &root).ok());
    ASSERT_FALSE(root.publicKey.isEmpty());
    ASSERT_TRUE(root.signingKey);
    addRun(2, "ann");
    ASSERT_TRUE(sign("bob", "bob", QStringLiteral("run-2")).ok());
    verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.olderUnsigned, 3);
    EXPECT_EQ(verdict.signedChecked, 3); // two keys made, one signature
    EXPECT_TRUE(verdict.signedRecords);
    EXPECT_EQ(verdict.trustRoot, root.publicKey);
    EXPECT_EQ(m_store.trustRoot(&error), root.publicKey);

    // From then on an unsigned approval is broken, not older.
    ChainEvent late = approval("bob", QStringLiteral("run-2"));
    ASSERT_EQ(m_store.appendEvent(late, &error), ResultsStore::Append::Added);
    verdict = verified();
    ASSERT_EQ(verdict.findings.size(), 1u) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.findings.front().eventId, late.eventId);
    EXPECT_EQ(verdict.findings.front().row, verdict.rows);
    EXPECT_EQ(verdict.olderUnsigned, 3);
}

TEST_P(SignedRecordsTest, AKeyThatCannotBeOpenedStopsSigningNotSigningIn) {
    makeLab();
    // bob's sealed key swapped for one under another password: bob still
    // signs in, but signs nothing until an admin sets a new password.
    const std::shared_ptr<const SigningKey> other = SigningKey::generate();
    ASSERT_EQ(m_test->raw(QStringLiteral("UPDATE accounts SET secret_box = %1 WHERE user_name = "
                                         "'bob'")
                              .arg(quoted(QString::fromLatin1(other->seal("x"))))),
              QString());
    Accounts accounts(m_store);
    Account bob;
    ASSERT_TRUE(accounts.signIn(QStringLiteral("bob"), "bob-pw", &bob).ok());
    EXPECT_FALSE(bob.signingKey);
    const Accounts::Result refused = sign("bob", "bob-pw", QStringLiteral("run-2"));
    EXPECT_EQ(refused.outcome, Accounts::Outcome::Refused) << refused.message.toStdString();
    ASSERT_TRUE(accounts.changePassword(m_root, QStringLiteral("bob"), "bob-2").ok());
    EXPECT_TRUE(sign("bob", "bob-2", QStringLiteral("run-2")).ok());
    const ResultsStore::Verdict verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
}

TEST_P(SignedRecordsTest, AStationPinsTheTrustRootAndIsToldWhenAnotherAppears) {
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.filePath("p"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profile.filePath("p"));
    StationSettings settings;
    settings.setProfileCompany(QStringLiteral("zelv-test-") +
                               QUuid::createUuid().toString(QUuid::Id128));
    QTemporaryDir folder;
    const auto seenBy = [&](const QString& url) {
        ResultsRecorder recorder(url, folder.filePath(kOutboxFile));
        QSignalSpy seen(&recorder, &ResultsRecorder::trustRootSeen);
        recorder.record(resultRun(QStringLiteral("seen"), int(QUuid::createUuid().data1 % 1000)));
        EXPECT_TRUE(recorder.flush(15000));
        EXPECT_EQ(seen.count(), 1);
        return seen.isEmpty() ? QString() : seen.first().first().toString();
    };
    makeLab();
    const QString root = keyFingerprint(m_root.publicKey);
    ASSERT_EQ(seenBy(m_test->url()), root);
    // Pinned at the first connection, and holding on the next.
    EXPECT_TRUE(checkTrustRoot(settings, root).holds());
    EXPECT_EQ(settings.profileValue(kTrustRootKey).toString(), root);
    EXPECT_TRUE(checkTrustRoot(settings, root).holds());

    // The store's accounts made anew under another first admin.
    m_store.close();
    m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
    open(m_store);
    makeLab();
    const QString other = seenBy(m_test->url());
    ASSERT_EQ(other, keyFingerprint(m_root.publicKey));
    ASSERT_NE(other, root);
    const TrustRootCheck changed = checkTrustRoot(settings, other);
    EXPECT_FALSE(changed.holds());
    EXPECT_EQ(changed.pinned, root);
    EXPECT_EQ(changed.seen, other);
    // Left as it was: every start warns until someone looks into it.
    EXPECT_EQ(settings.profileValue(kTrustRootKey).toString(), root);
}

TEST_P(SignedRecordsTest, AStoreFromBeforeGainsTheColumnsAndEarlierProgramsStillAddToIt) {
    // The store as the program before signatures made it: no signing columns.
    QStringList drop = {QStringLiteral("DROP INDEX events_action")};
    for (const QString& field : ChainEvent::fieldNames())
        if (!ChainEvent::firstFieldNames().contains(field))
            drop << QStringLiteral("ALTER TABLE events DROP COLUMN %1").arg(field);
    drop << QStringLiteral("ALTER TABLE accounts DROP COLUMN public_key")
         << QStringLiteral("ALTER TABLE accounts DROP COLUMN secret_box");
    m_store.close();
    ASSERT_EQ(m_test->raw(drop.join(QStringLiteral("; "))), QString());
    // An earlier program's rows name only the columns it knows.
    ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO accounts (user_name, full_name, roles, "
                                         "password_hash, created_at) VALUES ('root', 'R', "
                                         "'admin', %1, '2026-01-01T00:00:00.000Z')")
                              .arg(quoted(QString::fromUtf8(hashPassword("root"))))),
              QString());
    open(m_store);
    ChainEvent added = newChainEvent(ChainEvent::kAccountAdded, QStringLiteral("root"));
    added.subject = QStringLiteral("root");
    added.newValue = QStringLiteral("admin; R");
    QString error;
    ASSERT_EQ(m_store.appendEvent(added, &error), ResultsStore::Append::Added)
        << error.toStdString();
    const qint64 seq = *m_store.newestSeq(&error);
    const QString head = m_store.head(&error)->hash;
    // Another earlier program's event after the columns came: the defaults fill them.
    ChainEvent setting = newChainEvent(ChainEvent::kSetting, QStringLiteral("root"));
    setting.previousHash = head;
    setting.hash = setting.chainHash(head);
    QStringList values;
    for (const QString& field : ChainEvent::firstFieldNames())
        values << quoted(setting.value(field));
    ASSERT_EQ(m_test->raw(QStringLiteral("INSERT INTO events (seq, %1) VALUES (%2, %3)")
                              .arg(ChainEvent::firstFieldNames().join(QStringLiteral(", ")))
                              .arg(seq + 1)
                              .arg(values.join(QStringLiteral(", ")))),
              QString());
    Account root;
    ASSERT_TRUE(Accounts(m_store).signIn(QStringLiteral("root"), "root", &root).ok());
    EXPECT_TRUE(root.signingKey);
    const ResultsStore::Verdict verdict = verified();
    EXPECT_TRUE(verdict.signaturesHold()) << findingsText(verdict).toStdString();
    EXPECT_EQ(verdict.olderUnsigned, 1);
    EXPECT_EQ(verdict.signedChecked, 1);
    EXPECT_EQ(verdict.trustRoot, root.publicKey);
}

INSTANTIATE_TEST_SUITE_P(Databases, SignedRecordsTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
