// One person's account in the results store. An account is never removed
// (the history names it); it is disabled instead. Its name, full name, roles
// and creation stay as they were made; its password, its disabled flag and
// its count of wrong passwords change.
#pragma once

#include "core/accounts/Roles.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

class SigningKey;

struct Account {
    QString userName;
    QString fullName; // as it is printed on signatures
    Roles roles;
    QByteArray passwordHash;
    bool disabled = false;
    int failedAttempts = 0; // wrong passwords in a row
    QDateTime lockedUntil;  // UTC; invalid when not locked
    QString createdAt;      // UTC, ISO 8601
    // The Ed25519 public key (Base64) and the secret key sealed under the
    // password (SigningKey.h); both empty for an account made before
    // signatures until its next sign-in.
    QString publicKey;
    QByteArray secretBox;
    // The opened secret key of a signed-in account, with which the account
    // changes it makes are signed; never stored.
    std::shared_ptr<const SigningKey> signingKey;
};
