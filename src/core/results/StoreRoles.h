// The PostgreSQL roles a lab's store is used under, so that what a station or
// a reviewer's PC holds (its connection's password) cannot rewrite history:
//
// - the owner owns the schema: it alone creates and migrates the tables, and
//   only it (or a superuser) could alter them or pass the triggers;
// - the station role reads, adds runs and events, writes the live state and
//   counts wrong passwords; nothing more;
// - the reviewer role reads, adds events (signatures, account changes),
//   counts wrong passwords, writes the live state (a review PC runs the
//   station's program, whose recorder publishes it) and manages the accounts
//   (adds them, changes their passwords and disabled flags). Account management is the reviewer
//   role's because the people who manage accounts (admins) work at review PCs and a station's PC
//   should not be able to make an account; the database's own trigger keeps an account's name and
//   roles as they were made, whoever updates it.
//
// Neither of the two may UPDATE, DELETE or TRUNCATE the chain's tables, alter
// them (nor so disable their triggers) or take them over. The chain's lock
// (ResultsStore::lockChain) is a table lock only holders of UPDATE may take;
// they take it through a function of the owner's (kChainLockFunction) that
// takes that lock and nothing else.
//
// The SQL comes in three steps: before the schema (the roles and their rights
// on the database's schema, and existing tables handed to the owner), the
// schema itself (made or migrated by a program opening the store as the
// owner), and the grants on the tables the schema has then.
#pragma once

#include "core/results/ResultsStore.h"

#include <QString>
#include <QStringList>

struct StoreRoleNames {
    QString owner = QStringLiteral("zelv_owner");
    QString station = QStringLiteral("zelv_station");
    QString reviewer = QStringLiteral("zelv_reviewer");
};

// The functions that take the chain's lock and the accounts' lock for roles
// that may only insert.
inline const QString kChainLockFunction = QStringLiteral("zelv_lock_chain");
inline const QString kAccountsLockFunction = QStringLiteral("zelv_lock_accounts");

// The store's tables, whose owner the set-up makes the owner role.
inline const QStringList kStoreTables = {QStringLiteral("schema_version"), QStringLiteral("runs"),
                                         QStringLiteral("events"), QStringLiteral("accounts"),
                                         QStringLiteral("station_units")};
// The accounts' columns a sign-in changes (both roles): the count of wrong
// passwords, and the key pair an account made before signatures gets at its
// next sign-in (a key swapped there by hand differs from the account's
// events, which verify names).
inline const QStringList kSignInCounterColumns = {
    QStringLiteral("failed_attempts"), QStringLiteral("locked_until"),
    QStringLiteral("public_key"), QStringLiteral("secret_box")};
// The accounts' columns that account management changes (the reviewer role):
// a new column that changes with a password or the disabled flag belongs here.
inline const QStringList kAccountChangeColumns = {
    QStringLiteral("password_hash"), QStringLiteral("disabled"), QStringLiteral("failed_attempts"),
    QStringLiteral("locked_until"), QStringLiteral("public_key"), QStringLiteral("secret_box")};

// A role name the set-up takes: a plain SQL identifier (a letter or _, then
// letters, digits or _, 63 bytes at most, lower case so that it reads the same
// quoted or not), and none of PostgreSQL's own (pg_…). Empty when it is one;
// else why not.
QString roleNameProblem(const QString& name);

// The three steps' SQL, one statement each; the names must have passed
// roleNameProblem(). `schema` names where the tables are.
QStringList rolesBeforeSchemaSql(const StoreRoleNames& names,
                                 const QString& schema = QStringLiteral("public"));
QStringList rolesAfterSchemaSql(const StoreRoleNames& names,
                                const QString& schema = QStringLiteral("public"));

// Runs the three steps on the store at `location` (connected as a superuser,
// who may act as the owner): the roles, the schema made or migrated as the
// owner, the grants. The roles get no password here; the lab gives them one.
bool applyStoreRoles(const StoreLocation& location, const StoreRoleNames& names, QString* error);
