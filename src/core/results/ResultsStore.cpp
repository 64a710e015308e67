/*
 * Keeps measured runs and chain events (signatures, account changes) as one hash chain spread over
 * two tables, in SQLite or PostgreSQL through Qt SQL, along with accounts and the live state of
 * stations. StoreLocation::parse turns a URL into connection settings, and open connects, sets the
 * session up and migrates the schema. An append starts with lockChain, which begins a transaction
 * and loads m_head and m_nextSeq; addRow and addEvent hash against these, insert and move them on,
 * and the caller commits or rolls back. Between beginBatch and commitBatch many runs share one
 * such transaction, and the other writing methods that open their own refuse to start. verify
 * walks both tables in seq order, recomputes the hashes and hands the rows that hold to the check
 * of signed records.
 */
#include "core/results/ResultsStore.h"

#include "core/results/ChainEvent.h"
#include "core/results/PostgresSocket.h"
#include "core/results/StoreRoles.h"
#include "core/unit/NumberText.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace {
const QString kRunsTable = QStringLiteral("runs");

// Prefers the database's own message over the driver's and falls back to a fixed text, so a
// failure never reaches the caller as an empty string. That matters to peopleOfRun, which reads an
// empty error as "not found".
QString errorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// The columns of the runs table in field order, with their SQL types.
QString columnType(const QString& field) {
    // These lists only pick out the exceptions: a field named in none of the tests below becomes
    // TEXT NOT NULL.
    static const QStringList integers = {QStringLiteral("unit"), QStringLiteral("method"),
                                         QStringLiteral("imported")};
    static const QStringList numbers = {
        QStringLiteral("blank_time"),         QStringLiteral("weight"), QStringLiteral("average"),
        QStringLiteral("relative_viscosity"), QStringLiteral("result"), QStringLiteral("k_value"),
        QStringLiteral("polymerisation")};
    if (integers.contains(field))
        return QStringLiteral("INTEGER NOT NULL");
    // Measured numbers stay nullable, unlike the rest. The size test catches two-character names
    // such as w1 or t3; hasRecordedRun relies on a NULL among the t columns to mark the end of a
    // run's times.
    if (numbers.contains(field) ||
        (field.size() == 2 && (field[0] == QLatin1Char('w') || field[0] == QLatin1Char('t'))))
        return QStringLiteral("DOUBLE PRECISION");
    // The UNIQUE constraint backs the look-up addRow makes before it inserts, and gives find an
    // index to use.
    if (field == QLatin1String("run_id"))
        return QStringLiteral("TEXT NOT NULL UNIQUE");
    return QStringLiteral("TEXT NOT NULL");
}

// Local dates to the UTC texts recorded_at is compared with.
QString utcTextOfLocalMidnight(const QDate& date) {
    // In a zone one hour ahead of UTC, 1 March 2024 becomes 2024-02-29T23:00:00.000Z. The
    // comparison in SQL is between texts, so it is right only while recorded_at is written in this
    // same format.
    return QDateTime(date, QTime(0, 0)).toUTC().toString(Qt::ISODateWithMs);
}

// The part of a query that selects `filter`, with its bound values.
QString whereClause(const RunFilter& filter, QVariantList& values) {
    // The placeholders are positional: each term that has one adds its value at the same moment,
    // and the caller must bind the values in this order. A placeholder put earlier in the
    // statement would shift them all.
    QStringList terms;
    if (filter.from) {
        terms << QStringLiteral("recorded_at >= ?");
        values << utcTextOfLocalMidnight(*filter.from);
    }
    // The end day is included by asking for times before the next day's local midnight. Adding the
    // day to the date, not 24 hours to the time, keeps days with a clock change whole.
    if (filter.to) {
        terms << QStringLiteral("recorded_at < ?");
        values << utcTextOfLocalMidnight(filter.to->addDays(1));
    }
    // A number is padded with zeros to the three digits it is stored with, so 7 finds 007; text
    // that is not a number, such as 12a, is compared as typed.
    if (!filter.tube.isEmpty()) {
        bool number = false;
        const int tube = filter.tube.toInt(&number);
        terms << QStringLiteral("tube = ?");
        values << (number ? QStringLiteral("%1").arg(tube, 3, 10, QLatin1Char('0')) : filter.tube);
    }
    // As with the tube, but to eight digits: 42 looks for 00000042. A negative number is left as
    // typed.
    if (!filter.sample.isEmpty()) {
        bool number = false;
        const qlonglong sample = filter.sample.toLongLong(&number);
        terms << QStringLiteral("sample = ?");
        values << (number && sample >= 0 ? QStringLiteral("%1").arg(sample, 8, 10, QLatin1Char('0'))
                                         : filter.sample);
    }
    // Zero or less means the unit does not matter; the method below follows the same rule.
    if (filter.unit > 0) {
        terms << QStringLiteral("unit = ?");
        values << filter.unit;
    }
    if (!filter.mode.isEmpty()) {
        terms << QStringLiteral("mode = ?");
        values << filter.mode;
    }
    if (filter.method > 0) {
        terms << QStringLiteral("method = ?");
        values << filter.method;
    }
    if (!filter.corrects.isEmpty()) {
        terms << QStringLiteral("corrects = ?");
        values << filter.corrects;
    }
    // A text search in the stored JSON: it finds a failed check only when the array is written
    // without a space after the colon.
    if (filter.failedChecksOnly)
        terms << QStringLiteral("checks LIKE '%\"ok\":false%'");
    // Both review terms name the outer table as runs inside a subquery, so a statement that uses
    // this clause must select from runs without an alias.
    if (filter.reviewState == QLatin1String("unreviewed")) {
        terms << QStringLiteral("NOT EXISTS (SELECT 1 FROM events e WHERE e.run_id = "
                                "runs.run_id AND e.action = 'signature')");
    } else if (!filter.reviewState.isEmpty()) {
        // The signature with the highest seq decides. A run signed first with one meaning and
        // later with another matches the later one only, and a run without signatures yields NULL
        // and matches nothing.
        terms << QStringLiteral("(SELECT e.meaning FROM events e WHERE e.run_id = runs.run_id AND "
                                "e.action = 'signature' ORDER BY e.seq DESC LIMIT 1) = ?");
        values << filter.reviewState;
    }
    // Begins with a space, or is empty without terms, so callers can append it directly after the
    // table's name.
    return terms.isEmpty() ? QString()
                           : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// The column that says which form of the hashed text a row's hash covers.
const QString kHashVersionColumn = QStringLiteral("hash_version");

// The columns of a run's station signature, outside its fields.
const QString kStationKeyColumn = QStringLiteral("station_key");
const QString kStationSignatureColumn = QStringLiteral("station_signature");

// Every column a record is read from.
QString selectedColumns() {
    // The order is a contract: the fields, then hash_version, station_key and station_signature.
    // addRow binds its values in exactly this order.
    return RunRecord::fieldNames().join(QStringLiteral(", ")) + QStringLiteral(", ") +
           kHashVersionColumn + QStringLiteral(", ") + kStationKeyColumn + QStringLiteral(", ") +
           kStationSignatureColumn;
}
// How many columns selectedColumns() names.
qsizetype selectedColumnCount() {
    // The 3 stands for the columns selectedColumns() adds after the fields. addRow counts its
    // placeholders by this number and verify its NULLs, so a column added there must be counted
    // here too.
    return RunRecord::fieldNames().size() + 3;
}

// Columns are read by name, not by position, so rows with further columns, such as the review ones
// from selectRows, can be passed in as well.
RunRecord recordFrom(const QSqlRecord& row) {
    RunRecord r;
    for (const QString& name : RunRecord::fieldNames())
        r.setValue(name, row.value(name));
    r.hashVersion = row.value(kHashVersionColumn).toInt();
    r.stationKey = row.value(kStationKeyColumn).toString();
    r.stationSignature = row.value(kStationSignatureColumn).toString();
    return r;
}

// The hash a row should carry, from its columns as they are stored.
QString storedRowHash(const QSqlRecord& row, const RunRecord& record) {
    // The first form is computed from the parsed record, the later one from the raw column values,
    // without the detour through the record's own types. verify turns unknown versions away before
    // it calls this.
    if (record.hashVersion == 1)
        return record.chainHash(record.previousHash);
    return RunRecord::chainHash(
        record.previousHash,
        RunRecord::canonicalBytes([&row](const QString& field) { return row.value(field); }));
}
} // namespace

// Tries the PostgreSQL schemes first, then the SQLite and file prefixes, and takes anything else
// without "://" as a plain path. On failure the result is empty and *error says why, so error must
// point to a string.
std::optional<StoreLocation> StoreLocation::parse(const QString& url, QString* error) {
    StoreLocation location;
    location.text = url;
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty()) {
        *error = QStringLiteral("no results store given");
        return std::nullopt;
    }
    if (trimmed.startsWith(QLatin1String("postgresql://")) ||
        trimmed.startsWith(QLatin1String("postgres://"))) {
        // Strict mode reports a malformed URL as invalid where the default mode would try to
        // repair it.
        const QUrl parsed(trimmed, QUrl::StrictMode);
        if (!parsed.isValid()) {
            *error = QStringLiteral("not a valid PostgreSQL URL: %1").arg(parsed.errorString());
            return std::nullopt;
        }
        // The password is taken out of the text before the message is built, so the message does
        // not repeat it.
        if (!parsed.password().isEmpty()) {
            location.text = parsed.toString(QUrl::RemovePassword);
            *error = QStringLiteral("the URL %1 holds a password; give it in PGPASSWORD or "
                                    "~/.pgpass instead")
                         .arg(location.text);
            return std::nullopt;
        }
        location.postgres = true;
        location.host = parsed.host();
        // 5432 applies when the URL names no port.
        location.port = parsed.port(5432);
        location.user = parsed.userName();
        // Drops the leading slash of the path: /lab names the database lab.
        location.database = parsed.path().mid(1);
        QStringList options;
        bool timeoutGiven = false;
        // The query part becomes Qt's connect options, written as key=value pairs joined by
        // semicolons. With ?sslmode=require the result is sslmode=require;connect_timeout=3.
        for (const auto& [key, value] : QUrlQuery(parsed).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("password")) {
                *error = QStringLiteral("the URL holds a password; give it in PGPASSWORD or "
                                        "~/.pgpass instead");
                return std::nullopt;
            }
            // A semicolon would start another option and an equals sign in the key would move the
            // border between key and value. An equals sign inside the value does no such harm and
            // is let through.
            if (key.contains(QLatin1Char(';')) || value.contains(QLatin1Char(';')) ||
                key.contains(QLatin1Char('='))) {
                *error = QStringLiteral("the URL's option %1 cannot be passed on").arg(key);
                return std::nullopt;
            }
            // Remembers whether the URL set its own timeout, so that the default below does not
            // compete with it.
            timeoutGiven = timeoutGiven || key == QLatin1String("connect_timeout");
            options << key + QLatin1Char('=') + value;
        }
        // An unreachable server must not hold a program for minutes.
        if (!timeoutGiven)
            options << QStringLiteral("connect_timeout=3");
        location.options = options.join(QLatin1Char(';'));
        return location;
    }
    QString path = trimmed;
    if (path.startsWith(QLatin1String("sqlite://")))
        path = path.mid(9);
    else if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    else if (path.startsWith(QLatin1String("file:")))
        path = QUrl(path).toLocalFile();
    else if (path.contains(QLatin1String("://"))) {
        *error = QStringLiteral("unknown kind of results store: %1").arg(trimmed);
        return std::nullopt;
    }
    // Reached by a bare "sqlite:" or by a file URL that does not name a local file.
    if (path.isEmpty()) {
        *error = QStringLiteral("no SQLite file named in %1").arg(trimmed);
        return std::nullopt;
    }
    // Made absolute here, so a later change of the working directory does not lead to another
    // file.
    location.path = QFileInfo(path).absoluteFilePath();
    return location;
}

// The environment variable wins over the profile's value, and that over the default file in the
// current directory. A value of nothing but spaces counts as not given.
QString storeUrlFromEnvironment(const QString& profileValue) {
    const QString variable = qEnvironmentVariable("ZELV_RESULTS_DB").trimmed();
    if (!variable.isEmpty())
        return variable;
    if (!profileValue.trimmed().isEmpty())
        return profileValue.trimmed();
    return QDir::current().absoluteFilePath(kDefaultStoreFile);
}

// Loads the driver plugins by adding and at once removing a connection for each, without opening
// one. A URL that cannot be parsed is no error here: only the SQLite driver is loaded, and the
// message is dropped.
void loadStoreDrivers(const QString& storeUrl) {
    QStringList drivers{QStringLiteral("QSQLITE")};
    QString ignored;
    if (const std::optional<StoreLocation> location = StoreLocation::parse(storeUrl, &ignored);
        location && location->postgres)
        drivers << QStringLiteral("QPSQL");
    for (const QString& driver : drivers) {
        const QString name = QStringLiteral("zelv-driver-") + driver;
        // The returned connection object is not kept, because removeDatabase expects no copy of it
        // to be alive.
        QSqlDatabase::addDatabase(driver, name);
        QSqlDatabase::removeDatabase(name);
    }
}

// Qt keeps connections in a registry by name, shared by the whole process. The random part gives
// each store a connection of its own, so closing one does not pull the connection from under
// another.
ResultsStore::ResultsStore()
    : m_connection(QStringLiteral("zelv-results-") + QUuid::createUuid().toString(QUuid::Id128)) {}

ResultsStore::~ResultsStore() {
    close();
}

// The false keeps the look-up from opening a closed connection as a side effect, and contains()
// comes first so that an unknown name is not looked up at all.
bool ResultsStore::isOpen() const {
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

// Can be called at any time and more than once, also on a store that was never opened; open, its
// failure paths and the destructor depend on that.
void ResultsStore::close() {
    m_batch = false; // closing the connection rolls an open batch back
    // The cached queries hold on to the connection, so they must go before it is removed. Pointers
    // handed out by prepared() end here too.
    m_prepared.clear();
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in a block of its own so that it is gone before removeDatabase, which
        // warns about a connection still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Drops any earlier connection first. After the driver check each step that fails closes the store
// again, so a false result never leaves a half-prepared connection behind. The order matters: the
// timeout and the role are set before migrate, so the schema is read and changed under them.
bool ResultsStore::open(const StoreLocation& location, QString* error) {
    close();
    m_location = location;
    const QString driver = location.postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // Asked before a connection is added, so a missing driver is reported by name.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        *error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(driver);
        return false;
    }
    bool opened = false;
    {
        // The handle must be out of scope before close() below removes the connection, hence the
        // inner block and the flag carried out of it.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_connection);
        if (location.postgres) {
            db.setHostName(location.host);
            db.setPort(location.port);
            db.setUserName(location.user);
            db.setDatabaseName(location.database);
            db.setConnectOptions(location.options);
        } else {
            db.setDatabaseName(location.path);
            // Two stations in one folder share the file; a writer waits its turn.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        }
        opened = db.open();
        if (!opened)
            *error = errorText(db.lastError());
    }
    if (!opened) {
        close();
        return false;
    }
    // The server's notices ("already exists, skipping") are not for the operator.
    if (location.postgres && !exec(QStringLiteral("SET client_min_messages TO WARNING"), error)) {
        close();
        return false;
    }
    // Zero or less leaves the server's own setting in force. SET takes no bound values, so the
    // number is written into the statement.
    if (location.postgres && m_statementTimeoutMs > 0 &&
        !exec(QStringLiteral("SET statement_timeout = %1").arg(m_statementTimeoutMs), error)) {
        close();
        return false;
    }
    // A role is an identifier and cannot be bound either, so it is quoted, with each quote inside
    // it doubled: a"b becomes "a""b".
    if (location.postgres && !m_role.isEmpty() &&
        !exec(QStringLiteral("SET ROLE \"%1\"")
                  .arg(QString(m_role).replace(QLatin1Char('"'), QLatin1String("\"\""))),
              error)) {
        close();
        return false;
    }
    // The rights can be asked for only once migrate has made sure that both tables exist.
    if (!migrate(error) || (location.postgres && !learnLockRights(error))) {
        close();
        return false;
    }
    return true;
}

// Fills m_locksRuns and m_locksAccounts once per opening; a right granted or taken away later
// shows after the next open. Both are for PostgreSQL, where lockChain and lockAccounts choose
// their way of locking by them.
bool ResultsStore::learnLockRights(QString* error) {
    // Locks stronger than an insert's are for holders of UPDATE on the table
    // (its owner among them); a role that may only insert takes them through
    // the owner's functions.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Asks about the current role, which is the one set by SET ROLE in open if there was one.
    if (!query.exec(QStringLiteral("SELECT has_table_privilege('runs', 'UPDATE'), "
                                   "has_table_privilege('accounts', 'UPDATE')")) ||
        !query.next()) {
        *error = errorText(query.lastError());
        return false;
    }
    m_locksRuns = query.value(0).toBool();
    m_locksAccounts = query.value(1).toBool();
    return true;
}

// Three outcomes: true lets migrate return at once, false makes it go on, and an empty result is
// an error, which includes a store newer than this program. It only reads.
std::optional<bool> ResultsStore::schemaIsCurrent(QString* error) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // Both forms answer yes or no without failing on a missing table. station_units is asked for
    // by name because no schema version stands for it.
    const bool tables =
        m_location.postgres
            ? query.exec(QStringLiteral("SELECT to_regclass('schema_version') IS NOT NULL AND "
                                        "to_regclass('station_units') IS NOT NULL"))
            : query.exec(QStringLiteral("SELECT COUNT(*) = 2 FROM sqlite_master WHERE type = "
                                        "'table' AND name IN ('schema_version', 'station_units')"));
    if (!tables || !query.next()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    // A store without these tables is new or old, not broken; migrate will create what it lacks.
    if (!query.value(0).toBool())
        return false;
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version")) || !query.next()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    // An empty schema_version gives NULL, which reads as 0 and so as a store to be migrated.
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion) {
        *error = QStringLiteral("the store has schema version %1; this program knows %2 at most")
                     .arg(version)
                     .arg(kSchemaVersion);
        return std::nullopt;
    }
    // The columns added outside the versions (addSigningColumns) too.
    return version == kSchemaVersion &&
           db.record(QStringLiteral("events")).contains(QStringLiteral("signature")) &&
           db.record(QStringLiteral("runs")).contains(kStationSignatureColumn) &&
           db.record(QStringLiteral("accounts")).contains(QStringLiteral("secret_box"));
}

// For single statements without bound values. *error is written only on failure, which is why
// rollbacks pass a string of their own: the message of the first failure must survive them.
bool ResultsStore::exec(const QString& sql, QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(sql))
        return true;
    *error = errorText(query.lastError());
    return false;
}

// Runs each missing step in one transaction, so the store ends up fully migrated or unchanged.
// Each "version < n" block does its work and adds row n to schema_version: a store at version 3
// goes through steps 4, 5 and 6, a new one through all of them. Tables and columns outside the
// versions follow at the end.
bool ResultsStore::migrate(QString* error) {
    // A store already up to date is only read, so a role that may not change
    // the schema (a station's on PostgreSQL: even CREATE TABLE IF NOT EXISTS
    // asks for the right to create) opens it all the same.
    const std::optional<bool> current = schemaIsCurrent(error);
    if (!current)
        return false;
    if (*current)
        return true;
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const bool postgres = m_location.postgres;
    // One migration at a time, whoever else opens the store now.
    if (!exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    auto fail = [&] {
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    };
    // Held until the transaction ends. It comes before the first CREATE TABLE IF NOT EXISTS
    // because two sessions running that at the same moment can still collide on PostgreSQL.
    if (postgres && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(7236401)"), error))
        return fail();
    if (!exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"),
            error))
        return fail();
    int version = 0;
    {
        // Read again under the lock: another program may have migrated the store since
        // schemaIsCurrent looked. The block ends the query before the tables are altered.
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT MAX(version) FROM schema_version"))) {
            *error = errorText(query.lastError());
            return fail();
        }
        if (query.next())
            version = query.value(0).toInt();
    }
    // The same test as in schemaIsCurrent, needed again because a newer program may have been the
    // one that held the lock before.
    if (version > kSchemaVersion) {
        *error = QStringLiteral("the store has schema version %1; this program knows %2 at most")
                     .arg(version)
                     .arg(kSchemaVersion);
        return fail();
    }
    if (version < 1) {
        // The list comes from today's field names, so a field added to RunRecord in a later schema
        // step must be left out here, as checks is. Otherwise a new store would get the column
        // twice and that step would fail.
        QStringList columns;
        columns << (postgres ? QStringLiteral("seq BIGSERIAL PRIMARY KEY")
                             : QStringLiteral("seq INTEGER PRIMARY KEY AUTOINCREMENT"));
        // The first schema's columns: every field but those added since.
        for (const QString& field : RunRecord::fieldNames())
            if (field != QLatin1String("checks"))
                columns << field + QLatin1Char(' ') + columnType(field);
        // Each index but the first pairs a filter column with recorded_at, so one tube, sample or
        // unit within a span of dates can be found without reading the whole table.
        QStringList steps = {
            QStringLiteral("CREATE TABLE runs (%1)").arg(columns.join(QStringLiteral(", "))),
            QStringLiteral("CREATE INDEX runs_recorded_at ON runs (recorded_at)"),
            QStringLiteral("CREATE INDEX runs_tube ON runs (tube, recorded_at)"),
            QStringLiteral("CREATE INDEX runs_sample ON runs (sample, recorded_at)"),
            QStringLiteral("CREATE INDEX runs_unit ON runs (unit, recorded_at)"),
        };
        // The program only adds rows; the database refuses the rest to anyone
        // who goes through it without removing these first.
        if (postgres) {
            // One function serves both row events, and the TRUNCATE trigger of version 3 calls it
            // again, so it must not be dropped or renamed alone.
            steps << QStringLiteral(
                         "CREATE OR REPLACE FUNCTION zelv_runs_append_only() RETURNS trigger "
                         "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'runs are only ever "
                         "added'; END $$")
                  << QStringLiteral("CREATE TRIGGER runs_append_only BEFORE UPDATE OR DELETE ON "
                                    "runs FOR EACH ROW EXECUTE FUNCTION zelv_runs_append_only()");
        } else {
            // A SQLite trigger handles a single kind of event, hence two of them. RAISE(ABORT)
            // undoes the statement that fired it.
            steps << QStringLiteral("CREATE TRIGGER runs_no_update BEFORE UPDATE ON runs BEGIN "
                                    "SELECT RAISE(ABORT, 'runs are only ever added'); END")
                  << QStringLiteral("CREATE TRIGGER runs_no_delete BEFORE DELETE ON runs BEGIN "
                                    "SELECT RAISE(ABORT, 'runs are only ever added'); END");
        }
        // The version row is the last step of the block and part of the same transaction, so a
        // recorded version means that its tables are there.
        steps << QStringLiteral("INSERT INTO schema_version (version) VALUES (1)");
        for (const QString& step : steps)
            if (!exec(step, error))
                return fail();
    }
    // SQLite adds a NOT NULL column to an existing table only with a default that is not null.
    // Adding a column fires no row trigger, so the append-only triggers do not stand in the way.
    if (version < 2) {
        // The validity checks of each run, as a JSON array; empty for runs
        // recorded before there were checks.
        const QStringList steps = {
            QStringLiteral("ALTER TABLE runs ADD COLUMN checks TEXT NOT NULL DEFAULT ''"),
            QStringLiteral("INSERT INTO schema_version (version) VALUES (2)"),
        };
        for (const QString& step : steps)
            if (!exec(step, error))
                return fail();
    }
    if (version < 3) {
        // Rows say which form of the hashed text their hash covers: those
        // already there keep the first, new ones take the unambiguous second.
        // TRUNCATE passes the row triggers by, so PostgreSQL refuses it too.
        QStringList steps = {
            QStringLiteral("ALTER TABLE runs ADD COLUMN hash_version INTEGER NOT NULL DEFAULT 1"),
        };
        // SQLite has no TRUNCATE; there a DELETE of everything still fires the delete trigger row
        // by row.
        if (postgres)
            steps << QStringLiteral(
                "CREATE TRIGGER runs_no_truncate BEFORE TRUNCATE ON runs FOR EACH "
                "STATEMENT EXECUTE FUNCTION zelv_runs_append_only()");
        steps << QStringLiteral("INSERT INTO schema_version (version) VALUES (3)");
        for (const QString& step : steps)
            if (!exec(step, error))
                return fail();
    }
    // Finding the run a station recorded behind an imported report block.
    if (version < 4 && !addReportMatchIndex(4, error))
        return fail();
    // The number passed in is what the step writes to schema_version, so it must be one more than
    // the highest version the test lets through has, that is, equal to the number tested.
    if (version < 5 && !addAccountsTable(5, error))
        return fail();
    if (version < 6 && !addEventsTable(6, error))
        return fail();
    // Outside the schema's versions: a store that has the table still opens
    // in the programs that came before it, so the stations of a lab need not
    // be brought up to date all at once.
    if (!addStationUnitsTable(error))
        return fail();
    // Must follow the accounts and events steps, whose tables it alters. It also serves stores
    // whose version is already the newest but which lack these columns.
    if (!addSigningColumns(error))
        return fail();
    // If the COMMIT fails, fail() ends the transaction and supplies the false result.
    return exec(QStringLiteral("COMMIT"), error) || fail();
}

// A schema step of its own: an index on where a run's report block went, so
// an import finds the recorded run behind a block without reading every row.
bool ResultsStore::addReportMatchIndex(int version, QString* error) {
    // The three columns are the ones hasRecordedRun compares for equality.
    return exec(QStringLiteral(
                    "CREATE INDEX runs_report ON runs (report_file, report_minute, unit)"),
                error) &&
           exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version),
                error);
}

// The people who work with the store. Only the password, the disabled flag
// and the count of wrong passwords with its lock ever change; the database
// refuses a removal or any other change to anyone who goes through it.
bool ResultsStore::addAccountsTable(int version, QString* error) {
    // An empty locked_until means not locked, and roles may not be empty. The key columns are
    // missing here on purpose of order: addSigningColumns adds them to new and old stores alike.
    QStringList steps = {QStringLiteral(
        "CREATE TABLE accounts (user_name TEXT PRIMARY KEY NOT NULL, full_name TEXT NOT NULL, "
        "roles TEXT NOT NULL CHECK (roles <> ''), password_hash TEXT NOT NULL, "
        "disabled INTEGER NOT NULL DEFAULT 0 CHECK (disabled IN (0, 1)), "
        "failed_attempts INTEGER NOT NULL DEFAULT 0 CHECK (failed_attempts >= 0), "
        "locked_until TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL)")};
    if (m_location.postgres) {
        // TG_OP is tested first because a DELETE or TRUNCATE has no NEW row to compare. RETURN NEW
        // is needed at the end: a BEFORE row trigger that returned null would silently skip the
        // update.
        steps << QStringLiteral(
                     "CREATE OR REPLACE FUNCTION zelv_accounts_guard() RETURNS trigger LANGUAGE "
                     "plpgsql AS $$ BEGIN IF TG_OP <> 'UPDATE' THEN RAISE EXCEPTION 'accounts "
                     "are never deleted'; END IF; IF NEW.user_name IS DISTINCT FROM "
                     "OLD.user_name OR NEW.full_name IS DISTINCT FROM OLD.full_name OR "
                     "NEW.roles IS DISTINCT FROM OLD.roles OR NEW.created_at IS DISTINCT FROM "
                     "OLD.created_at THEN RAISE EXCEPTION 'an account keeps the name, full name "
                     "and roles it was made with'; END IF; RETURN NEW; END $$")
              << QStringLiteral("CREATE TRIGGER accounts_guard BEFORE UPDATE OR DELETE ON "
                                "accounts FOR EACH ROW EXECUTE FUNCTION zelv_accounts_guard()")
              << QStringLiteral("CREATE TRIGGER accounts_no_truncate BEFORE TRUNCATE ON accounts "
                                "FOR EACH STATEMENT EXECUTE FUNCTION zelv_accounts_guard()");
    } else {
        // The WHEN condition lets updates of the password, the flag and the counters pass and
        // stops those that alter a fixed column. IS NOT compares so that NULL counts as a value
        // like any other.
        steps << QStringLiteral("CREATE TRIGGER accounts_no_delete BEFORE DELETE ON accounts "
                                "BEGIN SELECT RAISE(ABORT, 'accounts are never deleted'); END")
              << QStringLiteral(
                     "CREATE TRIGGER accounts_fixed BEFORE UPDATE ON accounts WHEN "
                     "NEW.user_name IS NOT OLD.user_name OR NEW.full_name IS NOT OLD.full_name "
                     "OR NEW.roles IS NOT OLD.roles OR NEW.created_at IS NOT OLD.created_at "
                     "BEGIN SELECT RAISE(ABORT, 'an account keeps the name, full name and roles "
                     "it was made with'); END");
    }
    steps << QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version);
    for (const QString& step : steps)
        if (!exec(step, error))
            return false;
    return true;
}

// Signatures and the changes of what results depend on, as rows of the
// same chain as the runs: the chain's order is `seq` across both tables,
// which every append from now on gives explicitly.
bool ResultsStore::addEventsTable(int version, QString* error) {
    // Each table keeps seq unique only within itself. That no number occurs in both rests on
    // lockChain, which works out the next one from the two tables under a lock.
    QStringList columns = {m_location.postgres ? QStringLiteral("seq BIGINT PRIMARY KEY")
                                               : QStringLiteral("seq INTEGER PRIMARY KEY")};
    // Only the first set of fields is created here; addSigningColumns adds the others. That way a
    // new store and an upgraded one get their columns by the same path.
    for (const QString& field : ChainEvent::firstFieldNames())
        columns << field + (field == QLatin1String("event_id")
                                ? QStringLiteral(" TEXT NOT NULL UNIQUE")
                                : QStringLiteral(" TEXT NOT NULL"));
    QStringList steps = {
        QStringLiteral("CREATE TABLE events (%1)").arg(columns.join(QStringLiteral(", "))),
        QStringLiteral("CREATE INDEX events_run ON events (run_id, seq)"),
        QStringLiteral("CREATE INDEX events_recorded_at ON events (recorded_at)"),
        // The results window marks a run that a later one corrects.
        QStringLiteral("CREATE INDEX runs_corrects ON runs (corrects)"),
    };
    if (m_location.postgres) {
        steps << QStringLiteral(
                     "CREATE OR REPLACE FUNCTION zelv_events_append_only() RETURNS trigger "
                     "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'events are only ever "
                     "added'; END $$")
              << QStringLiteral("CREATE TRIGGER events_append_only BEFORE UPDATE OR DELETE ON "
                                "events FOR EACH ROW EXECUTE FUNCTION zelv_events_append_only()")
              << QStringLiteral("CREATE TRIGGER events_no_truncate BEFORE TRUNCATE ON events FOR "
                                "EACH STATEMENT EXECUTE FUNCTION zelv_events_append_only()");
    } else {
        steps << QStringLiteral("CREATE TRIGGER events_no_update BEFORE UPDATE ON events BEGIN "
                                "SELECT RAISE(ABORT, 'events are only ever added'); END")
              << QStringLiteral("CREATE TRIGGER events_no_delete BEFORE DELETE ON events BEGIN "
                                "SELECT RAISE(ABORT, 'events are only ever added'); END");
    }
    steps << QStringLiteral("INSERT INTO schema_version (version) VALUES (%1)").arg(version);
    // Stops at the first failure and leaves the transaction open; migrate rolls it back.
    for (const QString& step : steps)
        if (!exec(step, error))
            return false;
    return true;
}

// What makes signatures checkable: the events' signature fields, each
// account's public key and sealed secret key, and each run's station
// signature. Outside the schema's versions
// as the live table is: the columns have defaults, so the programs that came
// before them still open the store and add rows (unsigned ones, which verify
// names once the store has moved to signed records).
bool ResultsStore::addSigningColumns(QString* error) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Only what is missing: a role that may not alter the tables (a
    // station's, on PostgreSQL) opens a store that has them already.
    bool eventsAltered = false;
    // Compares the wanted columns with those the table has now and alters the table once for each
    // that is missing, since SQLite adds one column per statement. Table and column names cannot
    // be bound, so they are written into the SQL; they come from this code alone.
    const auto addMissing = [&](const QString& table, const QStringList& columns) {
        const QSqlRecord present = db.record(table);
        for (const QString& column : columns) {
            if (present.contains(column))
                continue;
            if (!exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT NOT NULL DEFAULT ''")
                          .arg(table, column),
                      error))
                return false;
            // Remembered because the index at the end has no IF NOT EXISTS: it is created together
            // with the columns, and a later run that finds them all there must not try again.
            eventsAltered = eventsAltered || table == QLatin1String("events");
        }
        return true;
    };
    // The fields that ChainEvent has gained since its first form. schemaIsCurrent looks for the
    // signature column only, so a field added in future needs a test there too, or migrate returns
    // before it gets here.
    QStringList later;
    for (const QString& field : ChainEvent::fieldNames())
        if (!ChainEvent::firstFieldNames().contains(field))
            later << field;
    if (!addMissing(QStringLiteral("events"), later) ||
        !addMissing(QStringLiteral("accounts"),
                    {QStringLiteral("public_key"), QStringLiteral("secret_box")}) ||
        !addMissing(QStringLiteral("runs"), {kStationKeyColumn, kStationSignatureColumn}))
        return false;
    // Where the signed records begin, and the trust root, are looked up by action.
    return !eventsAltered ||
           exec(QStringLiteral("CREATE INDEX events_action ON events (action, seq)"), error);
}

// What each station is doing now: rows overwritten in place, outside the
// chain, so neither triggers nor hashes guard them.
bool ResultsStore::addStationUnitsTable(QString* error) {
    // The primary key is also the conflict target of publishState's upsert, so the two must name
    // the same columns. status_code and last_flow_time may be NULL, which stands for no value.
    return exec(
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS station_units (host TEXT NOT NULL, port TEXT NOT NULL, "
            "unit INTEGER NOT NULL, present INTEGER NOT NULL DEFAULT 0 CHECK (present IN (0, 1)), "
            "running INTEGER NOT NULL DEFAULT 0 CHECK (running IN (0, 1)), status_code INTEGER, "
            "status_text TEXT NOT NULL DEFAULT '', phase TEXT NOT NULL DEFAULT '', "
            "run_done INTEGER NOT NULL DEFAULT 0, run_total INTEGER NOT NULL DEFAULT 0, "
            "last_flow_time REAL, operator TEXT NOT NULL DEFAULT '', "
            "program TEXT NOT NULL DEFAULT '', version TEXT NOT NULL DEFAULT '', "
            "changed_at TEXT NOT NULL DEFAULT '', heartbeat_at TEXT NOT NULL DEFAULT '', "
            "PRIMARY KEY (host, port, unit))"),
        error);
}

// Writes all units of a station in one transaction, so a reader sees the whole publication or the
// one before. It is refused during a batch: its BEGIN would fall into the open transaction, and
// its ROLLBACK would throw the batch's runs away.
bool ResultsStore::publishState(const StationLiveState& state, QString* error) {
    if (m_batch) {
        *error = QStringLiteral("a batch of appends is under way");
        return false;
    }
    const bool postgres = m_location.postgres;
    if (!exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    auto fail = [&] {
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
        return false;
    };
    // A first publication inserts the unit's row, a later one overwrites everything in it but the
    // key; excluded is the row that could not be inserted. COALESCE turns a null text into an
    // empty one, because the columns refuse NULL even where they have a default.
    QSqlQuery* upsert = prepared(
        QStringLiteral(
            "INSERT INTO station_units (host, port, unit, present, running, status_code, "
            "status_text, phase, run_done, run_total, last_flow_time, operator, program, "
            "version, changed_at, heartbeat_at) VALUES (COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, "
            "?, COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, COALESCE(?, ''), COALESCE(?, ''), "
            "COALESCE(?, ''), COALESCE(?, ''), COALESCE(?, '')) ON CONFLICT (host, port, unit) DO "
            "UPDATE SET present = excluded.present, "
            "running = excluded.running, status_code = excluded.status_code, "
            "status_text = excluded.status_text, phase = excluded.phase, "
            "run_done = excluded.run_done, run_total = excluded.run_total, "
            "last_flow_time = excluded.last_flow_time, operator = excluded.operator, "
            "program = excluded.program, version = excluded.version, "
            "changed_at = excluded.changed_at, heartbeat_at = excluded.heartbeat_at"),
        error);
    if (!upsert)
        return fail();
    // An empty text may come as a null one; the columns take it as empty.
    for (const UnitLiveState& unit : state.units) {
        // Sixteen values in the order of the column list above. A missing status code or flow time
        // is bound as a null that still has its type.
        const QVariantList values = {
            state.host,
            state.port,
            unit.unit,
            unit.present ? 1 : 0,
            unit.running ? 1 : 0,
            unit.statusCode ? QVariant(*unit.statusCode) : QVariant(QMetaType::fromType<int>()),
            unit.statusText,
            unit.phase,
            unit.runDone,
            unit.runTotal,
            unit.lastFlowTime ? QVariant(double(*unit.lastFlowTime))
                              : QVariant(QMetaType::fromType<double>()),
            unit.operatorName,
            state.program,
            state.version,
            unit.changedAt,
            state.heartbeatAt,
        };
        for (const QVariant& value : values)
            upsert->addBindValue(value);
        if (!upsert->exec()) {
            *error = errorText(upsert->lastError());
            return fail();
        }
        // Releases the statement so that the next unit can be bound to the same prepared query.
        upsert->finish();
    }
    // Delivered to the listeners at the commit, with the rows it names.
    if (postgres) {
        // The function form is used because the NOTIFY statement takes no bound values.
        QSqlQuery* notify = prepared(QStringLiteral("SELECT pg_notify(?, ?)"), error);
        if (!notify)
            return fail();
        notify->addBindValue(kLiveStateChannel);
        // The payload is host and port with a tab between them. It names the station only; a
        // listener reads the state itself from the table, for instance with readStates.
        notify->addBindValue(state.host + QLatin1Char('\t') + state.port);
        if (!notify->exec()) {
            *error = errorText(notify->lastError());
            return fail();
        }
        notify->finish();
    }
    return exec(QStringLiteral("COMMIT"), error) || fail();
}

// Turns the flat rows, one per unit, into stations with their units. An empty host or port means
// any, and the vector is emptied first, also when the query then fails.
bool ResultsStore::readStates(std::vector<StationLiveState>& stations, QString* error,
                              const QString& host, const QString& port) {
    stations.clear();
    QStringList terms;
    QVariantList values;
    if (!host.isEmpty()) {
        terms << QStringLiteral("host = ?");
        values << host;
    }
    if (!port.isEmpty()) {
        terms << QStringLiteral("port = ?");
        values << port;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT host, port, unit, present, running, status_code, status_text, "
                       "phase, run_done, run_total, last_flow_time, operator, program, version, "
                       "changed_at, heartbeat_at FROM station_units%1 ORDER BY host, port, unit")
            .arg(terms.isEmpty() ? QString()
                                 : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND ")));
    if (!query.prepare(sql)) {
        *error = errorText(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next()) {
        const QString rowHost = query.value(0).toString();
        const QString rowPort = query.value(1).toString();
        const QString heartbeat = query.value(15).toString();
        // A new station begins where host or port differs from the row before. This groups
        // correctly only because the query sorts by host and port.
        if (stations.empty() || stations.back().host != rowHost ||
            stations.back().port != rowPort) {
            StationLiveState station;
            station.host = rowHost;
            station.port = rowPort;
            stations.push_back(station);
        }
        StationLiveState& station = stations.back();
        // The program and version of the newest publication.
        if (heartbeat >= station.heartbeatAt) {
            // The heartbeats compare as texts. Equal ones count as newer, so the first row of a
            // station is taken even when its heartbeat is empty.
            station.heartbeatAt = heartbeat;
            station.program = query.value(12).toString();
            station.version = query.value(13).toString();
        }
        UnitLiveState unit;
        unit.unit = query.value(2).toInt();
        unit.present = query.value(3).toInt() != 0;
        unit.running = query.value(4).toInt() != 0;
        // NULL leaves the optional unset, which keeps "no code" apart from code 0; the flow time
        // below is treated alike.
        if (!query.value(5).isNull())
            unit.statusCode = query.value(5).toInt();
        unit.statusText = query.value(6).toString();
        unit.phase = query.value(7).toString();
        unit.runDone = query.value(8).toInt();
        unit.runTotal = query.value(9).toInt();
        if (!query.value(10).isNull())
            unit.lastFlowTime = float(query.value(10).toDouble());
        unit.operatorName = query.value(11).toString();
        unit.changedAt = query.value(14).toString();
        station.units.push_back(unit);
    }
    // next() returns false at the end of the rows and on a failure alike, so only the error tells
    // a complete result from a cut one.
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Returns no value on failure and an empty text when no station has published yet, since MAX over
// no rows is NULL.
std::optional<QString> ResultsStore::latestHeartbeat(QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT MAX(heartbeat_at) FROM station_units"))) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    return query.next() ? query.value(0).toString() : QString();
}

// Calls notified with the payload of each notification on the channel. The subscription belongs to
// the driver of the present connection: close() ends it, so it has to be made again after the next
// open. A second call for the same channel adds a second listener.
bool ResultsStore::subscribe(const QString& channel,
                             std::function<void(const QString& payload)> notified, QString* error) {
    if (!isOpen()) {
        *error = QStringLiteral("the store is not open");
        return false;
    }
    if (!m_location.postgres) {
        *error = QStringLiteral("only a PostgreSQL store sends notifications");
        return false;
    }
    // The driver refuses a channel it already listens to, so that is checked first and a further
    // listener can still be connected.
    QSqlDriver* driver = QSqlDatabase::database(m_connection, false).driver();
    if (!driver->subscribedToNotifications().contains(channel) &&
        !driver->subscribeToNotification(channel)) {
        *error = errorText(driver->lastError());
        return false;
    }
    // The driver is the context object, so the connection ends when the driver is destroyed. The
    // lambda owns the channel name and the callback, which must therefore not refer to anything
    // that goes away sooner.
    QObject::connect(driver, &QSqlDriver::notification, driver,
                     [channel, notified = std::move(notified)](const QString& name,
                                                               QSqlDriver::NotificationSource,
                                                               const QVariant& payload) {
                         // The signal fires for every channel this driver listens to, so others
                         // are left out here.
                         if (name == channel)
                             notified(payload.toString());
                     });
    return true;
}

// On success a transaction is open and the caller must end it with COMMIT or ROLLBACK; until then
// m_head and m_nextSeq describe the end of the chain. On failure nothing stays open.
bool ResultsStore::lockChain(QString* error) {
    const bool postgres = m_location.postgres;
    // The chain has one newest row at a time: appends are serialised across
    // every program that writes to the store.
    if (!exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    auto rollback = [&] {
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
    };
    // This mode shuts out other writers, itself included, while plain reads go on. Locking runs
    // alone is enough for both tables, because appends of events come through here as well. SQLite
    // already holds its write lock from BEGIN IMMEDIATE.
    if (postgres &&
        !exec(m_locksRuns ? QStringLiteral("LOCK TABLE runs IN SHARE ROW EXCLUSIVE MODE")
                          : QStringLiteral("SELECT %1()").arg(kChainLockFunction),
              error)) {
        rollback();
        return false;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // What an empty chain starts with: the first row gets seq 1 and follows the genesis hash.
    // These are read after the lock, since before it another program could still add a row.
    m_head = kGenesisHash;
    m_nextSeq = 1;
    for (const QString& table : {kRunsTable, QStringLiteral("events")}) {
        if (!query.exec(
                QStringLiteral("SELECT seq, hash FROM %1 ORDER BY seq DESC LIMIT 1").arg(table))) {
            *error = errorText(query.lastError());
            rollback();
            return false;
        }
        // Keeps the later of the two newest rows. With run 41 and event 42, runs sets the next seq
        // to 42, then 42 >= 42 lets the event raise it to 43 and supply the head. Had the newest
        // event been 40, the run would have stayed the head.
        if (query.next() && query.value(0).toLongLong() >= m_nextSeq) {
            m_nextSeq = query.value(0).toLongLong() + 1;
            m_head = query.value(1).toString();
        }
    }
    return true;
}

// Prepares each SQL text once per connection and hands out the cached query. m_prepared owns it,
// so the pointer is good until close(). Callers call finish() when they are done, so that the next
// use does not meet an open result.
QSqlQuery* ResultsStore::prepared(const QString& sql, QString* error) {
    std::unique_ptr<QSqlQuery>& query = m_prepared[sql];
    if (!query) {
        auto made = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        made->setForwardOnly(true);
        if (!made->prepare(sql)) {
            *error = errorText(made->lastError());
            // The look-up above has already made an empty entry for this text; it is removed, so a
            // later call finds no trace of the failed one. query refers to that entry and may not
            // be used after this.
            m_prepared.erase(sql);
            return nullptr;
        }
        query = std::move(made);
    }
    return query.get();
}

// Appends one run at the end of the chain and fills in its previousHash, hashVersion and hash. It
// needs the transaction that lockChain opened and neither commits nor rolls back; append does
// that. A run_id already stored is no error but gives AlreadyThere, which lets an import be
// repeated.
ResultsStore::Append ResultsStore::addRow(RunRecord& record, QString* error) {
    QSqlQuery* find = prepared(QStringLiteral("SELECT 1 FROM runs WHERE run_id = ?"), error);
    if (!find)
        return Append::Failed;
    find->addBindValue(record.runId);
    if (!find->exec()) {
        *error = errorText(find->lastError());
        return Append::Failed;
    }
    const bool there = find->next();
    // Ends the result before the same cached statement is used for the next run.
    find->finish();
    if (there)
        return Append::AlreadyThere;
    if (!record.stationSignature.isEmpty() && !m_signedRunsBegun) {
        // The store's first run signed by its station comes after a row
        // saying so: from there on, verify takes a station's unsigned run
        // for a forgery rather than a record of an earlier program.
        const std::optional<bool> begun = hasEvent(ChainEvent::kSignedRuns, error);
        if (!begun)
            return Append::Failed;
        if (!*begun) {
            ChainEvent marker = newChainEvent(ChainEvent::kSignedRuns, record.operatorName);
            // The marker is appended before the run is hashed and takes the next place: if that is
            // 10, the marker gets seq 10 and the run 11.
            if (const Append added = addEvent(marker, error); added != Append::Added)
                return added;
        }
        m_signedRunsBegun = true;
    }
    // Read only now, because the marker above may have moved the head.
    const QString previous = m_head;
    record.previousHash = previous;
    // New rows are written in the current form whatever the record held before. The version has to
    // be set before the hash is computed.
    record.hashVersion = RunRecord::kHashVersion;
    record.hash = record.chainHash(previous);

    const QStringList& fields = RunRecord::fieldNames();
    QStringList marks;
    // The count runs one past the columns on purpose: the extra placeholder is for seq, which
    // selectedColumns() does not name.
    for (qsizetype i = 0; i <= selectedColumnCount(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery* insert = prepared(QStringLiteral("INSERT INTO runs (seq, %1) VALUES (%2)")
                                     .arg(selectedColumns(), marks.join(QStringLiteral(", "))),
                                 error);
    if (!insert)
        return Append::Failed;
    QSqlQuery& query = *insert;
    // From here on the order of the calls is the order of the columns: seq, the fields,
    // hash_version, station_key, station_signature.
    query.addBindValue(m_nextSeq);
    // The hash covers exactly these values.
    for (const QString& field : fields)
        query.addBindValue(record.storedValue(field));
    query.addBindValue(record.hashVersion);
    // Empty, not null: the columns hold no NULL.
    query.addBindValue(record.stationKey.isNull() ? QStringLiteral("") : record.stationKey);
    query.addBindValue(record.stationSignature.isNull() ? QStringLiteral("")
                                                        : record.stationSignature);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return Append::Failed;
    }
    query.finish();
    // Moving these on in memory lets the next append in the same transaction follow this row
    // without reading the tables again. They change only after the insert has succeeded.
    m_head = record.hash;
    ++m_nextSeq;
    return Append::Added;
}

// Inside a batch the row joins the open transaction and nothing is committed; a failure gives up
// the whole batch, while AlreadyThere lets it go on. Outside one, the run gets a transaction of
// its own.
ResultsStore::Append ResultsStore::append(RunRecord& record, QString* error) {
    if (m_batch) {
        const Append added = addRow(record, error);
        if (added == Append::Failed)
            rollbackBatch();
        return added;
    }
    if (!lockChain(error))
        return Append::Failed;
    const Append added = addRow(record, error);
    // When COMMIT fails, added still says Added, so the last line turns it into Failed. For
    // AlreadyThere nothing was written, and the ROLLBACK just ends the transaction and frees the
    // lock.
    if (added == Append::Added && exec(QStringLiteral("COMMIT"), error))
        return Append::Added;
    QString ignored;
    exec(QStringLiteral("ROLLBACK"), &ignored);
    return added == Append::AlreadyThere ? added : Append::Failed;
}

// Takes the chain's lock for the length of the batch, so other programs that want to append wait
// until commitBatch or rollbackBatch. In return the head is read once and many runs cost one
// commit.
bool ResultsStore::beginBatch(QString* error) {
    if (m_batch) {
        *error = QStringLiteral("a batch is already under way");
        return false;
    }
    m_batch = lockChain(error);
    return m_batch;
}

bool ResultsStore::commitBatch(QString* error) {
    if (!m_batch) {
        *error = QStringLiteral("no batch is under way");
        return false;
    }
    // The batch is over whether or not the COMMIT succeeds; if it fails, none of its runs is
    // stored.
    m_batch = false;
    if (exec(QStringLiteral("COMMIT"), error))
        return true;
    QString ignored;
    exec(QStringLiteral("ROLLBACK"), &ignored);
    return false;
}

// Does nothing without a batch, so error paths such as those of hasRecordedRun can call it without
// asking first.
void ResultsStore::rollbackBatch() {
    if (!m_batch)
        return;
    m_batch = false;
    QString ignored;
    exec(QStringLiteral("ROLLBACK"), &ignored);
}

// Tells whether a run of an imported report is already stored as one a station recorded itself:
// same report file, minute and unit, not imported, and the same times. Any failure also gives up
// an open batch, so the caller must not go on appending to it.
std::optional<bool> ResultsStore::hasRecordedRun(const RunRecord& run, QString* error) {
    QSqlQuery* recorded =
        prepared(QStringLiteral("SELECT t1, t2, t3, t4, t5 FROM runs WHERE report_file "
                                "= ? AND report_minute = ? AND unit = ? AND imported = 0"),
                 error);
    if (!recorded) {
        rollbackBatch();
        return std::nullopt;
    }
    QSqlQuery& query = *recorded;
    query.addBindValue(run.reportFile);
    query.addBindValue(run.reportMinute);
    query.addBindValue(run.unit);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        rollbackBatch();
        return std::nullopt;
    }
    // The report prints each time to hundredths; the row holds it as the
    // instrument sent it.
    const auto printed = [](float seconds) { return fixedText(double(seconds), 2); };
    // Several recorded runs can share file, minute and unit, so the rows are tried until one
    // matches.
    bool found = false;
    while (!found && query.next()) {
        std::size_t count = 0;
        bool same = true;
        // The times end at the first NULL, and the numbers of times must agree. With three stored
        // and two given, the third finds count < 2 false and the row is dropped; with two stored
        // and three given, the loop ends at 2 and the test after it fails.
        for (int i = 0; i < RunRecord::kMaxTimes && same && !query.value(i).isNull(); ++i, ++count)
            same = count < run.times.size() &&
                   printed(float(query.value(i).toDouble())) == printed(run.times[count]);
        found = same && count == run.times.size();
    }
    if (!found && query.lastError().isValid()) {
        *error = errorText(query.lastError());
        rollbackBatch();
        return std::nullopt;
    }
    // Needed also after a match, when the loop has left rows unread on the cached statement.
    query.finish();
    return found;
}

// Hands over the matching runs one by one. The callback returns false to stop, which still counts
// as success.
bool ResultsStore::select(const RunFilter& filter,
                          const std::function<bool(const RunRecord&)>& each, QString* error) {
    return selectRows(
        filter, false, [&each](const QSqlRecord& row) { return each(recordFrom(row)); }, error);
}

bool ResultsStore::selectWithReview(
    const RunFilter& filter, const std::function<bool(const RunRecord&, const ReviewState&)>& each,
    QString* error) {
    return selectRows(
        filter, true,
        [&each](const QSqlRecord& row) {
            // A run without a signature has NULL in the review columns and keeps the state that
            // ReviewState starts with.
            ReviewState review;
            if (!row.value(QStringLiteral("review_meaning")).isNull())
                review.state = row.value(QStringLiteral("review_meaning")).toString();
            // The columns carry the signer and time of the newest signature whatever its meaning,
            // so they are taken over only when that signature is an approval.
            if (review.state == meaningName(Meaning::Approved)) {
                review.approvedBy = row.value(QStringLiteral("review_by")).toString();
                review.approvedAt = row.value(QStringLiteral("review_at")).toString();
            }
            review.corrected = row.value(QStringLiteral("review_corrected")).toInt() != 0;
            return each(recordFrom(row), review);
        },
        error);
}

// The common part of select and selectWithReview: builds the statement, runs it and passes on the
// raw rows, so the two differ only in the extra columns and in how a row is read.
bool ResultsStore::selectRows(const RunFilter& filter, bool withReview,
                              const std::function<bool(const QSqlRecord&)>& each, QString* error) {
    QVariantList values;
    QString columns = selectedColumns();
    // The newest signature of each run, and whether a later run corrects it:
    // each a look-up in an index, so a page of runs costs no more than before.
    if (withReview) {
        // A pattern with the wanted column and its alias. It is used three times, and each use
        // picks the same event, since condition and order are the same. The inner LIMIT 1 of
        // review_corrected makes that count 0 or 1.
        const QString newest = QStringLiteral(
            "(SELECT e.%1 FROM events e WHERE e.run_id = runs.run_id AND e.action = 'signature' "
            "ORDER BY e.seq DESC LIMIT 1) AS %2");
        columns += QStringLiteral(", ") +
                   newest.arg(QStringLiteral("meaning"), QStringLiteral("review_meaning")) +
                   QStringLiteral(", ") +
                   newest.arg(QStringLiteral("user_name"), QStringLiteral("review_by")) +
                   QStringLiteral(", ") +
                   newest.arg(QStringLiteral("recorded_at"), QStringLiteral("review_at")) +
                   QStringLiteral(", (SELECT COUNT(*) FROM (SELECT 1 FROM runs c WHERE c.corrects "
                                  "= runs.run_id LIMIT 1) AS one) AS review_corrected");
    }
    // The selected columns contain no placeholder, so the values of the filter line up with the
    // WHERE clause.
    QString sql = QStringLiteral("SELECT %1 FROM runs").arg(columns) + whereClause(filter, values);
    // Only a known field can order the rows (never text from outside); the
    // recording order breaks ties.
    const QString direction = filter.newestFirst ? QStringLiteral(" DESC") : QString();
    // A name that is not a field, and run_id too, falls back to recording order without an error.
    // For tube with the newest first this gives ORDER BY tube DESC, seq DESC, as the second marker
    // is replaced in both places.
    if (!filter.orderBy.isEmpty() && RunRecord::fieldNames().contains(filter.orderBy) &&
        filter.orderBy != QLatin1String("run_id"))
        sql += QStringLiteral(" ORDER BY %1%2, seq%2").arg(filter.orderBy, direction);
    else
        sql += QStringLiteral(" ORDER BY seq") + direction;
    // A negative limit means no limit, and then the offset is not applied either.
    if (filter.limit >= 0)
        sql +=
            QStringLiteral(" LIMIT %1 OFFSET %2").arg(filter.limit).arg(std::max(filter.offset, 0));
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Rows are fetched forward and not kept, so a long result need not be held for going back.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        if (!each(query.record()))
            break;
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Returns no value both when the run is absent and when the query fails. Only *error tells them
// apart, so a caller that cares must pass in an empty string, as peopleOfRun depends on.
std::optional<RunRecord> ResultsStore::find(const QString& runId, QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT %1 FROM runs WHERE run_id = ?").arg(selectedColumns()));
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    return recordFrom(query.record());
}

// Counts by the filter's conditions alone; its limit, offset and order play no part, so it gives
// the full number behind a page. -1 means failure.
qint64 ResultsStore::count(const RunFilter& filter, QString* error) {
    QVariantList values;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM runs") + whereClause(filter, values));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        *error = errorText(query.lastError());
        return -1;
    }
    return query.value(0).toLongLong();
}

namespace {
// An event from its columns, named with `prefix` before the field's name.
ChainEvent eventFrom(const QSqlRecord& row, const QString& prefix = QString()) {
    // Goes by column name, so verify can read events out of its combined rows, where each name
    // starts with e_.
    ChainEvent e;
    for (const QString& name : ChainEvent::fieldNames())
        e.setValue(name, row.value(prefix + name).toString());
    return e;
}

// addEvent binds its values in this same order of field names.
const QString kEventColumns = ChainEvent::fieldNames().join(QStringLiteral(", "));
} // namespace

// Recomputes the hash of each row, checks that it follows the row before, and stops at the first
// that does not hold. Rows that hold go on to SignedRecordCheck, whose results fill the rest of
// the verdict. lookFor names hashes whose place in the chain the caller wants to know. A failed
// query also gives whole = false, with the reason in *error.
ResultsStore::Verdict ResultsStore::verify(QString* error, const QStringList& lookFor) {
    Verdict verdict;
    SignedRecordCheck records;
    QString previous = kGenesisHash;
    // One query walks both tables in the chain's order (a PostgreSQL
    // connection streams one result at a time): each row has the columns of
    // both, the other table's empty, and the events' named e_….
    QStringList runNulls;
    QStringList eventNulls;
    QStringList eventColumns;
    // Every column a run is read from.
    for (qsizetype i = 0; i < selectedColumnCount(); ++i)
        runNulls << QStringLiteral("NULL");
    // The event columns get the prefix because several names, such as run_id and hash, occur in
    // both tables.
    for (const QString& field : ChainEvent::fieldNames()) {
        eventNulls << QStringLiteral("NULL AS e_") + field;
        eventColumns << field + QStringLiteral(" AS e_") + field;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // A UNION takes its column names from the first SELECT, so the NULLs of that half must carry
    // the e_ names. Both halves need the same number of columns in the same order.
    if (!query.exec(QStringLiteral("SELECT seq, %1, %2 FROM runs UNION ALL SELECT seq, %3, %4 "
                                   "FROM events ORDER BY seq")
                        .arg(selectedColumns(), eventNulls.join(QStringLiteral(", ")),
                             runNulls.join(QStringLiteral(", ")),
                             eventColumns.join(QStringLiteral(", "))))) {
        *error = errorText(query.lastError());
        verdict.whole = false;
        return verdict;
    }
    while (query.next()) {
        const QSqlRecord raw = query.record();
        // run_id is never NULL in runs, and the events half has NULL in that place; an event's own
        // run is found under e_run_id.
        const bool isRun = !raw.value(QStringLiteral("run_id")).isNull();
        QString problem;
        QString previousHash;
        QString hash;
        // A position counted from 1, not the seq. Positions reported in brokenRow and found are
        // counted the same way, as are those from positionOf.
        ++verdict.rows;
        if (isRun) {
            const RunRecord row = recordFrom(raw);
            previousHash = row.previousHash;
            hash = row.hash;
            // Tested before the hash is computed: a row of an unknown form is reported as such,
            // not as changed content.
            if (row.hashVersion != 1 && row.hashVersion != RunRecord::kHashVersion)
                problem = QStringLiteral("its hash is of a form this program does not know (%1)")
                              .arg(row.hashVersion);
            else if (storedRowHash(raw, row) != row.hash)
                problem = QStringLiteral("its content was changed after it was recorded");
            // The signatures are checked only for rows whose content and place in the chain both
            // hold. The bytes to check are built from the raw columns, as they are for the hash.
            if (!problem.isEmpty() || previousHash != previous)
                verdict.brokenRunId = row.runId;
            else
                records.run(verdict.rows, row,
                            RunRecord::signedBytes(
                                [&raw](const QString& field) { return raw.value(field); },
                                row.stationKey));
        } else {
            const ChainEvent row = eventFrom(raw, QStringLiteral("e_"));
            previousHash = row.previousHash;
            hash = row.hash;
            // Recomputed from the row's own previousHash, so this tests the content alone; whether
            // that link is the right one is tested separately.
            if (row.chainHash(row.previousHash) != row.hash)
                problem = QStringLiteral("its content was changed after it was recorded");
            if (!problem.isEmpty() || previousHash != previous)
                verdict.brokenEventId = row.eventId;
            else
                records.event(verdict.rows, row);
        }
        // Comes after the content test and replaces its message, so a row that fails both is
        // reported for its broken link.
        if (previousHash != previous)
            problem = verdict.rows == 1
                          ? QStringLiteral("the first row does not start the chain: rows before it "
                                           "were removed")
                          : QStringLiteral("it does not follow the row before it: a row between "
                                           "them was removed or changed");
        if (!problem.isEmpty()) {
            verdict.whole = false;
            verdict.brokenRow = verdict.rows;
            verdict.problem = problem;
            break;
        }
        if (lookFor.contains(hash))
            verdict.found.insert(hash, verdict.rows);
        // The stored hash can be carried on, because it has just been found equal to the
        // recomputed one.
        previous = hash;
    }
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        verdict.whole = false;
    }
    // For a broken chain this is the hash of the last row that held, or the genesis hash if the
    // first one failed.
    verdict.head = previous;
    // Closes the check of the runs before any results are asked for below.
    records.finishRuns();
    // The accounts are compared only when the chain held to its end, since the events after a
    // break were never read.
    if (verdict.whole) {
        std::vector<Account> accounts;
        if (!listAccounts(accounts, error)) {
            verdict.whole = false;
            return verdict;
        }
        records.compareAccounts(accounts);
    }
    verdict.findings = records.findings();
    verdict.olderUnsigned = records.olderUnsigned();
    verdict.signedChecked = records.signedChecked();
    verdict.signedRecords = records.signedRecords();
    verdict.trustRoot = records.trustRoot();
    verdict.runs = records.runCounts();
    return verdict;
}

std::optional<ChainPoint> ResultsStore::head(QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // One statement, so the hash and the count are of the same moment.
    if (!query.exec(QStringLiteral(
            "SELECT (SELECT hash FROM (SELECT seq, hash FROM runs UNION ALL SELECT seq, hash FROM "
            "events) AS chain ORDER BY seq DESC LIMIT 1), (SELECT COUNT(*) FROM runs) + (SELECT "
            "COUNT(*) FROM events)")) ||
        !query.next()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    ChainPoint point;
    // An empty chain has the genesis hash and 0 rows, the same pair that verify starts from.
    point.hash = query.value(0).isNull() ? kGenesisHash : query.value(0).toString();
    point.rows = query.value(1).toLongLong();
    return point;
}

// A cheap way to notice new rows: each MAX can be answered from the primary key. An empty table
// gives NULL, which the outer MAX passes over, and 0 means that both are empty.
std::optional<qint64> ResultsStore::newestSeq(QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT MAX(s) FROM (SELECT MAX(seq) AS s FROM runs UNION ALL "
                                   "SELECT MAX(seq) FROM events) AS newest")) ||
        !query.next()) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    return query.value(0).isNull() ? 0 : query.value(0).toLongLong();
}

// Returns how many rows the chain has up to and including the one with this hash: if it has seq 7
// and four runs and two events lie at or below 7, the answer is 6. The genesis hash is at 0, -1
// means the hash is not in the chain and -2 that the query failed.
qint64 ResultsStore::positionOf(const QString& hash, QString* error) {
    if (hash == kGenesisHash)
        return 0;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM runs WHERE seq <= c.at) + (SELECT COUNT(*) FROM events "
        "WHERE seq <= c.at) FROM (SELECT MIN(seq) AS at FROM (SELECT seq FROM runs WHERE hash = ? "
        "UNION ALL SELECT seq FROM events WHERE hash = ?) AS hits) AS c"));
    query.addBindValue(hash);
    query.addBindValue(hash);
    if (!query.exec() || !query.next()) {
        *error = errorText(query.lastError());
        return -2;
    }
    // For an unknown hash MIN gives NULL, no row compares as at or below it, and both counts are
    // 0; that 0 must not be taken for the place of the genesis hash.
    const qint64 position = query.value(0).toLongLong();
    return position > 0 ? position : -1;
}

// Appends one event and fills in its previousHash and hash. Like addRow it needs the transaction
// opened by lockChain and leaves ending it to the caller. Refused means that a rule forbids the
// event, Failed that the database did; both leave the reason in *error.
ResultsStore::Append ResultsStore::addEvent(ChainEvent& event, QString* error) {
    QSqlQuery* find = prepared(QStringLiteral("SELECT 1 FROM events WHERE event_id = ?"), error);
    if (!find)
        return Append::Failed;
    find->addBindValue(event.eventId);
    if (!find->exec()) {
        *error = errorText(find->lastError());
        return Append::Failed;
    }
    const bool there = find->next();
    find->finish();
    if (there)
        return Append::AlreadyThere;
    // The check runs under the chain's lock, so no correction can be added between it and the
    // insert of the signature.
    if (event.action == ChainEvent::kSignature) {
        // Whatever asked for it: nobody signs a run they measured or corrected.
        QStringList involved;
        const Lookup run = peopleOfRun(event.runId, involved, error);
        if (run == Lookup::Failed)
            return Append::Failed;
        if (run == Lookup::Missing) {
            *error = QStringLiteral("there is no run %1").arg(event.runId);
            return Append::Refused;
        }
        if (involved.contains(event.userName)) {
            *error = QStringLiteral("%1 measured or corrected the run %2 and may not sign it")
                         .arg(event.userName, event.runId);
            return Append::Refused;
        }
    }
    if (!event.signature.isEmpty()) {
        // The store's first signed row comes after a row saying so: from
        // there on, verify takes an unsigned signature or account change
        // for a forgery rather than a record of an earlier program.
        const std::optional<bool> signedBefore = hasEvent(ChainEvent::kSignedRecords, error);
        if (!signedBefore)
            return Append::Failed;
        if (!*signedBefore) {
            // The marker goes through this same method and takes the next seq, so it stands
            // directly before the event it introduces.
            ChainEvent marker =
                newChainEvent(ChainEvent::kSignedRecords, event.userName, event.fullName);
            if (const Append added = addEvent(marker, error); added != Append::Added)
                return added;
        }
    }
    // Read after the marker, which may have moved the head.
    event.previousHash = m_head;
    event.hash = event.chainHash(m_head);
    // One placeholder for seq and then one for each field, so the statement grows with the field
    // list by itself.
    QSqlQuery* insert = prepared(
        QStringLiteral("INSERT INTO events (seq, %1) VALUES (?%2)")
            .arg(kEventColumns, QStringLiteral(", ?").repeated(ChainEvent::fieldNames().size())),
        error);
    if (!insert)
        return Append::Failed;
    insert->addBindValue(m_nextSeq);
    // Empty, not null: the columns hold no NULL.
    for (const QString& field : ChainEvent::fieldNames())
        insert->addBindValue(event.value(field).isNull() ? QStringLiteral("") : event.value(field));
    if (!insert->exec()) {
        *error = errorText(insert->lastError());
        return Append::Failed;
    }
    insert->finish();
    m_head = event.hash;
    ++m_nextSeq;
    return Append::Added;
}

// One entry for each key a station has signed runs with, along with the number of those runs and
// their first and last times. Sorting by MIN(seq) lists a station's keys in the order they first
// appeared. Entries are added to the vector without emptying it.
bool ResultsStore::stationKeysInRuns(std::vector<StationKeyUse>& keys, QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT host, port, station_key, COUNT(*), MIN(recorded_at), MAX(recorded_at) FROM "
            "runs WHERE station_key <> '' GROUP BY host, port, station_key ORDER BY host, port, "
            "MIN(seq)"))) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        keys.push_back({query.value(0).toString(), query.value(1).toString(),
                        query.value(2).toString(), query.value(3).toLongLong(),
                        query.value(4).toString(), query.value(5).toString()});
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Stops at the first hit and can use the events_action index. Within a transaction it also sees
// events added there and not yet committed.
std::optional<bool> ResultsStore::hasEvent(const QString& action, QString* error) {
    QSqlQuery* query =
        prepared(QStringLiteral("SELECT 1 FROM events WHERE action = ? LIMIT 1"), error);
    if (!query)
        return std::nullopt;
    query->addBindValue(action);
    if (!query->exec()) {
        *error = errorText(query->lastError());
        return std::nullopt;
    }
    const bool there = query->next();
    query->finish();
    return there;
}

// Appends the events as one transaction, all or none. Those already stored are passed over; the
// first one refused or failed undoes the others. It takes the chain's lock itself and so cannot
// run within a batch.
ResultsStore::Append ResultsStore::appendEvents(std::vector<ChainEvent>& events, QString* error) {
    if (m_batch) {
        *error = QStringLiteral("a batch of runs is under way");
        return Append::Failed;
    }
    if (!lockChain(error))
        return Append::Failed;
    // The answer if nothing new turns up, also for an empty list. One new event among known ones
    // is enough to make it Added.
    Append outcome = Append::AlreadyThere;
    for (ChainEvent& event : events) {
        const Append added = addEvent(event, error);
        if (added == Append::Failed || added == Append::Refused) {
            outcome = added;
            break;
        }
        if (added == Append::Added)
            outcome = Append::Added;
    }
    if (outcome == Append::Added && exec(QStringLiteral("COMMIT"), error))
        return Append::Added;
    QString ignored;
    exec(QStringLiteral("ROLLBACK"), &ignored);
    // Added at this point means that the COMMIT failed, so the caller must hear Failed.
    return outcome == Append::Added ? Append::Failed : outcome;
}

// The event is copied into a list and back, so the caller's object receives the hashes that
// addEvent fills in.
ResultsStore::Append ResultsStore::appendEvent(ChainEvent& event, QString* error) {
    std::vector<ChainEvent> one = {event};
    const Append added = appendEvents(one, error);
    event = one.front();
    return added;
}

// Collects the names that addEvent bars from signing the run. It tells a missing run from a failed
// query by whether *error is empty, so error must be empty on entry.
ResultsStore::Lookup ResultsStore::peopleOfRun(const QString& runId, QStringList& people,
                                               QString* error) {
    // Who recorded it, who recorded each run it corrects in turn, and who
    // recorded a correction of it.
    QString id = runId;
    // Follows the corrects links back until a run corrects nothing. The bound ends the walk if the
    // links should form a circle.
    for (int depth = 0; !id.isEmpty() && depth < 1000; ++depth) {
        const std::optional<RunRecord> run = find(id, error);
        if (!run)
            return !error->isEmpty() ? Lookup::Failed
                                     : (depth == 0 ? Lookup::Missing : Lookup::Found);
        people << run->operatorName;
        id = run->corrects;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT operator FROM runs WHERE corrects = ?"));
    query.addBindValue(runId);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return Lookup::Failed;
    }
    while (query.next())
        people << query.value(0).toString();
    return Lookup::Found;
}

// Looks up the review state of many runs with two queries per portion instead of some for each
// run. Runs with neither a signature nor a correction get no entry in states, and entries already
// there are updated.
bool ResultsStore::reviewStates(const QStringList& runIds, QHash<QString, ReviewState>& states,
                                QString* error) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Keeps the number of placeholders per statement bounded: 1200 ids are asked for in portions
    // of 500, 500 and 200.
    constexpr qsizetype kChunk = 500;
    for (qsizetype at = 0; at < runIds.size(); at += kChunk) {
        const QStringList ids = runIds.mid(at, kChunk);
        // The last comma and space are cut off again: three ids give "?, ?, ?".
        const QString marks = QStringLiteral("?, ").repeated(ids.size()).chopped(2);
        QSqlQuery signatures(db);
        signatures.setForwardOnly(true);
        signatures.prepare(QStringLiteral("SELECT run_id, meaning, user_name, recorded_at FROM "
                                          "events WHERE action = ? AND run_id IN (%1) ORDER BY seq")
                               .arg(marks));
        signatures.addBindValue(ChainEvent::kSignature);
        for (const QString& id : ids)
            signatures.addBindValue(id);
        if (!signatures.exec()) {
            *error = errorText(signatures.lastError());
            return false;
        }
        while (signatures.next()) {
            // The rows come in seq order, so a later signature overwrites an earlier one and the
            // newest remains.
            ReviewState& state = states[signatures.value(0).toString()];
            state.state = signatures.value(1).toString();
            // Signer and time are cleared again when a signature of another meaning follows an
            // approval.
            const bool approved = state.state == meaningName(Meaning::Approved);
            state.approvedBy = approved ? signatures.value(2).toString() : QString();
            state.approvedAt = approved ? signatures.value(3).toString() : QString();
        }
        // Asked separately because a run can be corrected without ever having been signed; the
        // look-up then makes its entry.
        QSqlQuery corrections(db);
        corrections.setForwardOnly(true);
        corrections.prepare(
            QStringLiteral("SELECT DISTINCT corrects FROM runs WHERE corrects IN (%1)").arg(marks));
        for (const QString& id : ids)
            corrections.addBindValue(id);
        if (!corrections.exec()) {
            *error = errorText(corrections.lastError());
            return false;
        }
        while (corrections.next())
            states[corrections.value(0).toString()].corrected = true;
    }
    return true;
}

// Lists events through the callback, which returns false to stop early. As in whereClause, the
// values must be collected in the order of the placeholders.
bool ResultsStore::selectEvents(const EventFilter& filter,
                                const std::function<bool(const ChainEvent&)>& each,
                                QString* error) {
    QStringList terms;
    QVariantList values;
    if (filter.from) {
        terms << QStringLiteral("recorded_at >= ?");
        values << utcTextOfLocalMidnight(*filter.from);
    }
    if (filter.to) {
        terms << QStringLiteral("recorded_at < ?");
        values << utcTextOfLocalMidnight(filter.to->addDays(1));
    }
    if (!filter.userName.isEmpty()) {
        terms << QStringLiteral("user_name = ?");
        values << filter.userName;
    }
    if (!filter.runId.isEmpty()) {
        terms << QStringLiteral("run_id = ?");
        values << filter.runId;
    }
    // Naming actions replaces the default exclusion below, so the store's marker rows can still be
    // listed by asking for them.
    if (!filter.actions.isEmpty()) {
        terms << QStringLiteral("action IN (%1)")
                     .arg(QStringLiteral("?, ").repeated(filter.actions.size()).chopped(2));
        for (const QString& action : filter.actions)
            values << action;
    } else {
        // The rows where signed records and runs begin are the store's own,
        // not anyone's doing: verify speaks of them, the audit trail lists
        // what people did.
        terms << QStringLiteral("action NOT IN (?, ?)");
        values << ChainEvent::kSignedRecords << ChainEvent::kSignedRuns;
    }
    QString sql = QStringLiteral("SELECT %1 FROM events").arg(kEventColumns);
    if (!terms.isEmpty())
        sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    sql +=
        filter.newestFirst ? QStringLiteral(" ORDER BY seq DESC") : QStringLiteral(" ORDER BY seq");
    // A negative limit lists everything.
    if (filter.limit >= 0)
        sql += QStringLiteral(" LIMIT %1").arg(filter.limit);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        if (!each(eventFrom(query.record())))
            break;
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// A name for the store that leaves out user and options, so different URLs for the same database
// on the same host and port give the same key.
QString ResultsStore::key() const {
    return m_location.postgres
               ? QStringLiteral("postgresql://%1:%2/%3")
                     .arg(m_location.host)
                     .arg(m_location.port)
                     .arg(m_location.database)
               : QStringLiteral("sqlite:") + QFileInfo(m_location.path).absoluteFilePath();
}

// -1 stands for no socket, which covers SQLite as well as a closed store. The number belongs to
// the connection and means nothing after close().
qintptr ResultsStore::socketDescriptor() const {
    if (!m_location.postgres || !isOpen())
        return -1;
    return postgresSocket(QSqlDatabase::database(m_connection, false).driver()->handle());
}

namespace {
// The order is used by position in accountFrom and again by the binds in addAccount; a new column
// has to be added in all three.
const QString kAccountColumns =
    QStringLiteral("user_name, full_name, roles, password_hash, disabled, failed_attempts, "
                   "locked_until, created_at, public_key, secret_box");

// Reads by position, so the query must have selected exactly kAccountColumns.
Account accountFrom(const QSqlQuery& query) {
    Account a;
    a.userName = query.value(0).toString();
    a.fullName = query.value(1).toString();
    // A roles text that cannot be read yields an account without roles instead of an error.
    a.roles = rolesFromText(query.value(2).toString()).value_or(Roles());
    a.passwordHash = query.value(3).toString().toUtf8();
    a.disabled = query.value(4).toInt() != 0;
    a.failedAttempts = query.value(5).toInt();
    const QString locked = query.value(6).toString();
    // An empty text leaves lockedUntil invalid, which is "not locked"; utcText writes an invalid
    // time back as an empty text.
    if (!locked.isEmpty())
        a.lockedUntil = QDateTime::fromString(locked, Qt::ISODateWithMs).toUTC();
    a.createdAt = query.value(7).toString();
    a.publicKey = query.value(8).toString();
    a.secretBox = query.value(9).toString().toUtf8();
    return a;
}

QString utcText(const QDateTime& time) {
    // Empty, not null: the column holds no NULL.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("");
}
} // namespace

// -1 means failure, which a caller must keep apart from 0, a store without accounts.
qint64 ResultsStore::accountCount(QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM accounts")) || !query.next()) {
        *error = errorText(query.lastError());
        return -1;
    }
    return query.value(0).toLongLong();
}

// *account is written only when the result is Found.
ResultsStore::Lookup ResultsStore::findAccount(const QString& userName, Account* account,
                                               QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(
        QStringLiteral("SELECT %1 FROM accounts WHERE user_name = ?").arg(kAccountColumns));
    query.addBindValue(userName);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return Lookup::Failed;
    }
    if (!query.next())
        return Lookup::Missing;
    *account = accountFrom(query);
    return Lookup::Found;
}

// Adds to the vector without emptying it. verify calls this for the comparison with the events.
bool ResultsStore::listAccounts(std::vector<Account>& accounts, QString* error) {
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    if (!query.exec(
            QStringLiteral("SELECT %1 FROM accounts ORDER BY user_name").arg(kAccountColumns))) {
        *error = errorText(query.lastError());
        return false;
    }
    while (query.next())
        accounts.push_back(accountFrom(query));
    if (query.lastError().isValid()) {
        *error = errorText(query.lastError());
        return false;
    }
    return true;
}

// Adds an account and, if given, its event in one transaction, so neither is stored without the
// other. NameTaken and NotFirst are ordinary answers that leave *error alone; with onlyAsFirst the
// account is made only while the table is empty.
ResultsStore::AddAccount ResultsStore::addAccount(const Account& account, bool onlyAsFirst,
                                                  ChainEvent* event, QString* error) {
    if (m_batch) {
        *error = QStringLiteral("a batch of runs is under way");
        return AddAccount::Failed;
    }
    const bool postgres = m_location.postgres;
    // Two programs making the first account at once: one of them is first.
    // With an event to record, the chain's lock is the transaction's.
    if (event
            ? !lockChain(error)
            : !exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), error))
        return AddAccount::Failed;
    // Ends the transaction for each outcome but Added, which also frees the locks.
    const auto end = [&](AddAccount outcome) {
        QString ignored;
        exec(QStringLiteral("ROLLBACK"), &ignored);
        return outcome;
    };
    // Keeps another program from adding an account between the count and the insert. The chain's
    // lock, when needed, is taken before this one; a writer that took them the other way round
    // could deadlock with this.
    if (postgres && !lockAccounts(error))
        return end(AddAccount::Failed);
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // One query answers both questions. In an empty table the SUM is NULL, which reads as 0, so
    // the name counts as free.
    query.prepare(QStringLiteral("SELECT COUNT(*), SUM(CASE WHEN user_name = ? THEN 1 ELSE 0 "
                                 "END) FROM accounts"));
    query.addBindValue(account.userName);
    if (!query.exec() || !query.next()) {
        *error = errorText(query.lastError());
        return end(AddAccount::Failed);
    }
    if (query.value(1).toLongLong() > 0)
        return end(AddAccount::NameTaken);
    if (onlyAsFirst && query.value(0).toLongLong() > 0)
        return end(AddAccount::NotFirst);
    // Frees the result so that the same object can prepare the insert.
    query.finish();
    query.prepare(QStringLiteral("INSERT INTO accounts (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(kAccountColumns));
    query.addBindValue(account.userName);
    query.addBindValue(account.fullName);
    query.addBindValue(rolesText(account.roles));
    query.addBindValue(QString::fromUtf8(account.passwordHash));
    query.addBindValue(account.disabled ? 1 : 0);
    query.addBindValue(account.failedAttempts);
    query.addBindValue(utcText(account.lockedUntil));
    query.addBindValue(account.createdAt);
    query.addBindValue(account.publicKey.isNull() ? QStringLiteral("") : account.publicKey);
    query.addBindValue(QString::fromUtf8(account.secretBox));
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return end(AddAccount::Failed);
    }
    query.finish();
    // Even an event that is already stored counts as a failure here, because the new account would
    // then have no event of its own.
    if (event && addEvent(*event, error) != Append::Added)
        return end(AddAccount::Failed);
    if (!exec(QStringLiteral("COMMIT"), error))
        return end(AddAccount::Failed);
    return AddAccount::Added;
}

// Only for PostgreSQL and only inside a transaction, which is also how long the lock lasts. The
// role's rights, learnt in open, decide between the direct lock and the owner's function.
bool ResultsStore::lockAccounts(QString* error) {
    return exec(m_locksAccounts ? QStringLiteral("LOCK TABLE accounts IN SHARE ROW EXCLUSIVE MODE")
                                : QStringLiteral("SELECT %1()").arg(kAccountsLockFunction),
                error);
}

// Runs an UPDATE on one account. sql goes up to the end of the SET part and the WHERE is added
// here, so the last entry in values must be the user name; condition is appended after it. Without
// an event the single statement is its own transaction.
bool ResultsStore::updateAccount(const QString& sql, const QVariantList& values, ChainEvent* event,
                                 QString* error, const QString& condition) {
    if (m_batch) {
        *error = QStringLiteral("a batch of runs is under way");
        return false;
    }
    // The change and its event are one transaction, under the chain's lock.
    if (event && !lockChain(error))
        return false;
    const auto fail = [&] {
        // Without an event no transaction was begun, so there is none to roll back.
        if (event) {
            QString ignored;
            exec(QStringLiteral("ROLLBACK"), &ignored);
        }
        return false;
    };
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(sql + QStringLiteral(" WHERE user_name = ?") + condition);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        *error = errorText(query.lastError());
        return fail();
    }
    // No row matched: either the name is unknown or the extra condition did not hold. Both take
    // this path, and the event is then not recorded.
    if (query.numRowsAffected() < 1) {
        *error = QStringLiteral("there is no such account");
        return fail();
    }
    query.finish();
    // The event is added only after the update has touched a row, and the COMMIT covers both.
    if (event &&
        (addEvent(*event, error) != Append::Added || !exec(QStringLiteral("COMMIT"), error)))
        return fail();
    return true;
}

bool ResultsStore::setAccountDisabled(const QString& userName, bool disabled, ChainEvent* event,
                                      QString* error) {
    return updateAccount(QStringLiteral("UPDATE accounts SET disabled = ?"),
                         {disabled ? 1 : 0, userName}, event, error);
}

// Hash, public key and sealed key change in one statement, so no reader finds the new password
// beside the old key. It also clears the count of wrong passwords and any lock.
bool ResultsStore::setAccountPassword(const QString& userName, const QByteArray& hash,
                                      const QString& publicKey, const QByteArray& secretBox,
                                      ChainEvent* event, QString* error) {
    return updateAccount(
        QStringLiteral("UPDATE accounts SET password_hash = ?, public_key = ?, "
                       "secret_box = ?, failed_attempts = 0, locked_until = ''"),
        {QString::fromUtf8(hash), publicKey, QString::fromUtf8(secretBox), userName}, event, error);
}

// The second of two such calls matches no row, so updateAccount returns false and rolls its event
// back.
bool ResultsStore::setAccountKey(const QString& userName, const QString& publicKey,
                                 const QByteArray& secretBox, ChainEvent* event, QString* error) {
    // Only an account that has none: two sign-ins at once make one key.
    return updateAccount(QStringLiteral("UPDATE accounts SET public_key = ?, secret_box = ?"),
                         {publicKey, QString::fromUtf8(secretBox), userName}, event, error,
                         QStringLiteral(" AND public_key = ''"));
}

// An empty text means that no key has been recorded for the first account yet; no value means that
// the query failed.
std::optional<QString> ResultsStore::trustRoot(QString* error) {
    // The first account's first public key in the chain's order. The chain's
    // own check (verify) says whether that event holds; this is the quick
    // look a station takes at every connection.
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The inner query finds whose account was added first, the outer one the earliest event that
    // gives that person a key. If the account was added without a key, the first key-created or
    // password-changed event with one supplies it.
    if (!query.exec(QStringLiteral(
            "SELECT k.public_key FROM events k WHERE k.public_key <> '' AND k.subject = (SELECT "
            "f.subject FROM events f WHERE f.action = 'account-added' ORDER BY f.seq LIMIT 1) "
            "AND k.action IN ('account-added', 'key-created', 'password-changed') ORDER BY k.seq "
            "LIMIT 1"))) {
        *error = errorText(query.lastError());
        return std::nullopt;
    }
    return query.next() ? query.value(0).toString() : QString();
}

// With maxFailures 5, a count of 2 becomes 3 and the lock stays as it is; a count of 4 reaches 5,
// so locked_until is set and the count starts again at 0. Both CASE parts see the count from
// before the update, as SQL evaluates all of SET on the old row.
bool ResultsStore::countFailedSignIn(const QString& userName, int maxFailures,
                                     const QDateTime& lockUntil, ChainEvent* event,
                                     QString* error) {
    // One statement, so wrong passwords typed at two stations at once all count.
    return updateAccount(
        QStringLiteral("UPDATE accounts SET locked_until = CASE WHEN failed_attempts + 1 >= ? "
                       "THEN ? ELSE locked_until END, failed_attempts = CASE WHEN "
                       "failed_attempts + 1 >= ? THEN 0 ELSE failed_attempts + 1 END"),
        {maxFailures, utcText(lockUntil), maxFailures, userName}, event, error);
}

// Passes no event, so this neither waits for the chain's lock nor adds a row to the chain.
bool ResultsStore::clearFailedSignIns(const QString& userName, QString* error) {
    return updateAccount(
        QStringLiteral("UPDATE accounts SET failed_attempts = 0, locked_until = ''"), {userName},
        nullptr, error);
}
