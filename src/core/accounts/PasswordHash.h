// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str
// at its interactive limits: about a tenth of a second and 64 MiB each). The
// hash text holds its own salt and costs, so a later program with higher
// costs still checks the hashes made before.
#pragma once

#include <QByteArray>
#include <QString>

// The longest password taken, in bytes of UTF-8.
constexpr qsizetype kMaxPasswordBytes = 1024;

// Why a password cannot be used (empty, too long, not UTF-8); empty when it can.
QString passwordProblem(const QByteArray& utf8);

// The hash of a usable password; empty when the machine had not the memory.
QByteArray hashPassword(const QByteArray& utf8);

// Whether the password is the one the hash was made of.
bool passwordMatches(const QByteArray& hash, const QByteArray& utf8);

// Overwrites the bytes of a password no longer needed.
void forgetPassword(QByteArray& utf8);
