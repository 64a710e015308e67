/*
 * Sets up three PostgreSQL roles around a results store: an owner that holds the tables, a station
 * that adds runs and events, and a reviewer that adds events and maintains accounts. The SQL comes
 * as two lists, and applyStoreRoles() runs them on one connection with the opening of the store
 * between them. That order matters: the owner needs its rights on the schema before it can make
 * tables there, and the later grants need those tables to exist. Names are pasted into the
 * statements as text, so they are checked first.
 */
#include "core/results/StoreRoles.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// A name that passed roleNameProblem() needs no escaping; the quotes keep it
// one identifier all the same.
QString quoted(const QString& name) {
    // Works on a copy, as replace() edits in place. A quote inside a name is doubled: a"b becomes
    // "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

// Each part is quoted by itself; quoted together, the dot would become part of a single name.
QString qualified(const QString& schema, const QString& name) {
    return quoted(schema) + QLatin1Char('.') + quoted(name);
}

QString tableList(const QString& schema, const QStringList& tables) {
    QStringList names;
    for (const QString& table : tables)
        names << qualified(schema, table);
    return names.join(QStringLiteral(", "));
}

QString columnList(const QStringList& columns) {
    QStringList names;
    for (const QString& column : columns)
        names << quoted(column);
    return names.join(QStringLiteral(", "));
}

// A function of the owner's that takes one table lock and nothing else, for
// the roles that may not take it themselves.
QString lockFunction(const QString& schema, const QString& function, const QString& table) {
    // SECURITY DEFINER runs the body with the rights of the function's owner, so search_path is
    // pinned to keep the caller's own path out of name look-up. The lock lasts until the caller's
    // transaction ends, so a caller has to be inside one for it to be of use. This mode shuts out
    // writers and other holders of the same lock, while plain reads go on.
    return QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS void LANGUAGE plpgsql "
                          "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
                          "LOCK TABLE %2 IN SHARE ROW EXCLUSIVE MODE; END $$")
        .arg(qualified(schema, function), qualified(schema, table));
}

QString sqlErrorText(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}
} // namespace

QString roleNameProblem(const QString& name) {
    // One first character and up to 62 more make 63, the length at which PostgreSQL by default
    // cuts names. A longer name would be stored shortened, and the look-up in pg_roles by its full
    // text would not find it.
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        return QStringLiteral("\"%1\" is not a role name: a lower-case letter or _, then "
                              "lower-case letters, digits or _, 63 at most")
            .arg(name);
    if (name.startsWith(QLatin1String("pg_")))
        return QStringLiteral("\"%1\" is not a role name: pg_ names are PostgreSQL's own")
            .arg(name);
    return {};
}

QStringList rolesBeforeSchemaSql(const StoreRoleNames& names, const QString& schema) {
    QStringList sql;
    // CREATE ROLE has no IF NOT EXISTS, hence the look-up in a DO block. The name appears twice,
    // as a string literal for rolname and as a quoted identifier. A role that already exists is
    // left as it is, and a new one gets LOGIN but no password here.
    for (const QString& role : {names.owner, names.station, names.reviewer})
        sql << QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE "
                              "rolname = '%1') THEN CREATE ROLE %2 LOGIN; END IF; END $$")
                   .arg(role, quoted(role));
    const QString others = quoted(names.station) + QStringLiteral(", ") + quoted(names.reviewer);
    // These grants must come before the ALTER TABLE statements below, since PostgreSQL wants a
    // table's new owner to hold CREATE on its schema. The other two roles get USAGE only, so they
    // can reach the tables but make none.
    sql << QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM PUBLIC").arg(quoted(schema))
        << QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO %2")
               .arg(quoted(schema), quoted(names.owner))
        << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quoted(schema), others);
    // A store made before the roles becomes the owner's (the sequence of
    // runs.seq goes with its table).
    for (const QString& table : kStoreTables)
        sql << QStringLiteral("ALTER TABLE IF EXISTS %1 OWNER TO %2")
                   .arg(qualified(schema, table), quoted(names.owner));
    return sql;
}

QStringList rolesAfterSchemaSql(const StoreRoleNames& names, const QString& schema) {
    const QString station = quoted(names.station);
    const QString reviewer = quoted(names.reviewer);
    const QString both = station + QStringLiteral(", ") + reviewer;
    // GRANT and REVOKE name a function with its argument list, so the parentheses are added here;
    // lockFunction() adds its own.
    const QString chainLock = qualified(schema, kChainLockFunction) + QStringLiteral("()");
    const QString accountsLock = qualified(schema, kAccountsLockFunction) + QStringLiteral("()");
    const QString accounts = qualified(schema, QStringLiteral("accounts"));
    // The order counts. PostgreSQL lets PUBLIC execute new functions, so that is revoked before
    // the two grants of EXECUTE. Revoking ALL on a table also takes back column rights, so the
    // column lists granted afterwards are the whole of what remains. Neither role is granted
    // DELETE, or UPDATE on runs or events; this lock mode needs more than SELECT or INSERT, so
    // both take the lock on runs through the function.
    return {
        // What is made and granted from here on is the owner's.
        QStringLiteral("SET ROLE %1").arg(quoted(names.owner)),
        lockFunction(schema, kChainLockFunction, QStringLiteral("runs")),
        lockFunction(schema, kAccountsLockFunction, QStringLiteral("accounts")),
        QStringLiteral("REVOKE ALL ON FUNCTION %1, %2 FROM PUBLIC").arg(chainLock, accountsLock),
        // From a clean slate, so that a second run leaves exactly these.
        QStringLiteral("REVOKE ALL ON TABLE %1 FROM PUBLIC, %2")
            .arg(tableList(schema, kStoreTables), both),
        QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(tableList(schema, kStoreTables), both),
        QStringLiteral("GRANT INSERT ON TABLE %1 TO %2")
            .arg(tableList(schema, {QStringLiteral("runs"), QStringLiteral("events")}), station),
        // Review PCs run the station's program too, whose recorder publishes
        // the live state; it is no part of the history.
        QStringLiteral("GRANT INSERT, UPDATE ON TABLE %1 TO %2")
            .arg(qualified(schema, QStringLiteral("station_units")), both),
        QStringLiteral("GRANT UPDATE (%1) ON TABLE %2 TO %3")
            .arg(columnList(kSignInCounterColumns), accounts, station),
        QStringLiteral("GRANT INSERT ON TABLE %1 TO %2")
            .arg(tableList(schema, {QStringLiteral("events"), QStringLiteral("accounts")}),
                 reviewer),
        QStringLiteral("GRANT UPDATE (%1) ON TABLE %2 TO %3")
            .arg(columnList(kAccountChangeColumns), accounts, reviewer),
        QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(chainLock, both),
        QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO %2").arg(accountsLock, reviewer),
        // Tables a later version adds are read by both.
        QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE %1 IN SCHEMA %2 GRANT SELECT ON TABLES "
                       "TO %3")
            .arg(quoted(names.owner), quoted(schema), both),
        QStringLiteral("RESET ROLE"),
    };
}

// Returns true only when every step succeeded. No transaction is opened around the steps, so a
// failure midway leaves the earlier statements in force; they are written so that they can be run
// again.
bool applyStoreRoles(const StoreLocation& location, const StoreRoleNames& names, QString* error) {
    if (!location.postgres) {
        *error = QStringLiteral("roles are PostgreSQL's; an SQLite store has none");
        return false;
    }
    for (const QString& name : {names.owner, names.station, names.reviewer}) {
        if (const QString problem = roleNameProblem(name); !problem.isEmpty()) {
            *error = problem;
            return false;
        }
    }
    // Two equal names would add up the rights of two roles: a station that is also the reviewer
    // could both insert runs and change accounts.
    if (names.owner == names.station || names.owner == names.reviewer ||
        names.station == names.reviewer) {
        *error = QStringLiteral("the owner, station and reviewer roles need three names");
        return false;
    }
    // addDatabase() replaces a connection of the same name, so each call takes a fresh one.
    const QString connection =
        QStringLiteral("zelv-roles-") + QUuid::createUuid().toString(QUuid::Id128);
    // Declared outside the block so that the result outlives the connection objects.
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(location.database);
        db.setConnectOptions(location.options);
        // Stops at the first statement that fails, as later ones build on earlier ones. The query
        // is local to the lambda, so it is gone before the connection is closed.
        const auto run = [&](const QStringList& statements) {
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                if (!query.exec(statement)) {
                    *error = sqlErrorText(query.lastError());
                    return false;
                }
            }
            return true;
        };
        // The message level is raised for this session because ALTER TABLE IF EXISTS gives a
        // notice for each absent table, as in a new store.
        if (!db.open()) {
            *error = sqlErrorText(db.lastError());
        } else if (run({QStringLiteral("SET client_min_messages TO WARNING")}) &&
                   run(rolesBeforeSchemaSql(names))) {
            // The schema made or brought up to date by the owner, so its
            // tables are the owner's.
            ResultsStore store;
            store.setRole(names.owner);
            if (store.open(location, error)) {
                store.close();
                // If a statement fails after SET ROLE, the session is left in the owner's role;
                // closing the connection just below ends that.
                done = run(rolesAfterSchemaSql(names));
            }
        }
        db.close();
    }
    // Must stay outside the block: Qt wants no QSqlDatabase or QSqlQuery still using a connection
    // when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return done;
}
