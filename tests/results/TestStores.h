// Fresh, empty results stores for the tests: an SQLite file in a temporary
// folder, or a database of its own on the throwaway PostgreSQL cluster the
// test command starts (tests/results/pg_cluster.sh; its folder comes in
// ZELV_TEST_PG_DIR), set up with the roles of StoreRoles.h. The password
// reaches libpq through PGPASSFILE only.
#pragma once

#include "core/results/ResultsStore.h"
#include "core/results/StationKeys.h"
#include "core/results/StoreRoles.h"
#include "core/settings/StationSettings.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

class TestStore {
public:
    explicit TestStore(const QString& kind) : m_kind(kind) {
        if (kind == QLatin1String("sqlite")) {
            m_url = m_dir.filePath(QStringLiteral("zelv-results.sqlite"));
            return;
        }
        const QString cluster = qEnvironmentVariable("ZELV_TEST_PG_DIR");
        QFile url(cluster + QStringLiteral("/url"));
        if (cluster.isEmpty() || !url.open(QIODevice::ReadOnly))
            return; // no cluster: the test skips
        qputenv("PGPASSFILE", (cluster + QStringLiteral("/pgpass")).toLocal8Bit());
        const QString server = QString::fromUtf8(url.readAll()).trimmed();
        m_database = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128);
        m_rawUrl = server.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + m_database;
        m_adminUrl = server;
        admin(QStringLiteral("CREATE DATABASE %1").arg(m_database));
        // The store as a lab sets it up: the schema the owner's, the
        // programs under the roles that may only add.
        QString error;
        const StoreRoleNames roles;
        EXPECT_TRUE(applyStoreRoles(*StoreLocation::parse(m_rawUrl, &error), roles, &error))
            << error.toStdString();
        const auto as = [&](const QString& role) {
            return QString(m_rawUrl).replace(QStringLiteral("//zelv@"),
                                             QStringLiteral("//%1@").arg(role));
        };
        m_url = as(roles.station);
        m_reviewerUrl = as(roles.reviewer);
        m_ownerUrl = as(roles.owner);
    }
    ~TestStore() {
        if (!m_database.isEmpty())
            admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
    }

    bool available() const { return !m_url.isEmpty(); }
    bool postgres() const { return m_kind == QLatin1String("postgres"); }
    // The store as the stations use it: on PostgreSQL as the station role.
    const QString& url() const { return m_url; }
    // As the reviewer role (signatures, account management) and as the
    // schema's owner (who migrates it); on SQLite all three are one file.
    const QString& reviewerUrl() const { return postgres() ? m_reviewerUrl : m_url; }
    const QString& ownerUrl() const { return postgres() ? m_ownerUrl : m_url; }
    QString folder() const { return m_dir.path(); }
    // PostgreSQL: the store's database as the cluster's superuser.
    const QString& superuserUrl() const { return m_rawUrl; }

    // Runs SQL on the store behind the program's back (as a tamperer would,
    // on PostgreSQL as a superuser); the database's refusal, or an empty text.
    QString raw(const QString& sql) const { return run(postgres() ? m_rawUrl : m_url, sql); }
    // The same on any store.
    static QString rawOn(const QString& url, const QString& sql) { return run(url, sql); }

private:
    void admin(const QString& sql) const {
        const QString error = run(m_adminUrl, sql);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    static QString run(const QString& url, const QString& sql) {
        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(url, &error);
        if (!location)
            return error;
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(
                location->postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
            if (location->postgres) {
                db.setHostName(location->host);
                db.setPort(location->port);
                db.setUserName(location->user);
                db.setDatabaseName(location->database);
            } else {
                db.setDatabaseName(location->path);
            }
            if (!db.open()) {
                error = db.lastError().text();
            } else {
                QSqlQuery query(db);
                for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                    if (!query.exec(statement)) {
                        error = query.lastError().text();
                        break;
                    }
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return error;
    }

    QString m_kind;
    QTemporaryDir m_dir;
    QString m_url;
    QString m_reviewerUrl;
    QString m_ownerUrl;
    QString m_rawUrl;
    QString m_adminUrl;
    QString m_database;
};

// The events of `store` that pass the filter, in the order of recording.
inline std::vector<ChainEvent> eventsOf(ResultsStore& store, const EventFilter& filter = {}) {
    std::vector<ChainEvent> found;
    QString error;
    EXPECT_TRUE(store.selectEvents(
        filter,
        [&](const ChainEvent& e) {
            found.push_back(e);
            return true;
        },
        &error))
        << error.toStdString();
    return found;
}

// A run with a result as the recorder hands it over: run `n` of the ids
// `prefix-n`, on units 1..6 in turn.
inline RunRecord resultRun(const QString& prefix, int n) {
    RunRecord r;
    r.runId = QStringLiteral("%1-%2").arg(prefix).arg(n);
    r.recordedAt = utcNowText();
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    r.unit = (n - 1) % 6 + 1;
    r.method = 1;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("008");
    r.times = {100.0f + float(n)};
    r.endReason = RunRecord::kEndResult;
    return r;
}

// The run as this user's station at its port signs it, with the keys a
// recorder uses unless it is told other ones: what a program that recorded
// it and was killed left in the outbox.
inline RunRecord stationSigned(RunRecord run) {
    StationKeys keys(StationSettings().userDataFolder());
    QString error;
    EXPECT_TRUE(keys.sign(run, &error)) << error.toStdString();
    return run;
}

// libpq looks the password up by host and port: a connection through a relay
// (TcpRelay) needs the cluster's password for any port. While it lives,
// PGPASSFILE names such a file, kept in `folder`.
class RelayedPassFile {
public:
    RelayedPassFile(const QString& folder, int serverPort) : m_previous(qgetenv("PGPASSFILE")) {
        QFile cluster(QString::fromLocal8Bit(m_previous));
        EXPECT_TRUE(cluster.open(QIODevice::ReadOnly));
        QByteArray lines = cluster.readAll();
        lines.replace(':' + QByteArray::number(serverPort) + ':', ":*:");
        QFile relayed(folder + QStringLiteral("/pgpass"));
        EXPECT_TRUE(relayed.open(QIODevice::WriteOnly));
        relayed.write(lines);
        relayed.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(relayed.fileName()));
    }
    ~RelayedPassFile() { qputenv("PGPASSFILE", m_previous); }
    RelayedPassFile(const RelayedPassFile&) = delete;
    RelayedPassFile& operator=(const RelayedPassFile&) = delete;

private:
    QByteArray m_previous;
};

#define SKIP_WITHOUT(store)                                                                        \
    if (!(store).available())                                                                      \
    GTEST_SKIP() << "no PostgreSQL cluster (run through ctest)"

// A test on each kind of store (GetParam(): "sqlite" or "postgres") with a
// fresh store, opened; skipped where there is no PostgreSQL cluster.
class StoreTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        SKIP_WITHOUT(*m_test);
        open(m_store);
    }
    // The URL the fixture's stores open: the stations' role by default.
    virtual QString storeUrl() const { return m_test->url(); }
    void open(ResultsStore& store) {
        QString error;
        const auto location = StoreLocation::parse(storeUrl(), &error);
        ASSERT_TRUE(location) << error.toStdString();
        ASSERT_TRUE(store.open(*location, &error)) << error.toStdString();
    }

    std::unique_ptr<TestStore> m_test;
    ResultsStore m_store;
};
