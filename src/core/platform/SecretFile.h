// A small secret kept in a file that only the user who wrote it can read.
// One implementation per platform:
// - SecretFile_unix.cpp: a regular file of mode 600, owned by the user. A
//   file that someone else may read, or that belongs to someone else, is
//   refused rather than used: its secret may be known.
// - SecretFile_win.cpp: the bytes sealed with DPAPI (CryptProtectData) under
//   the user's logon, which no other account on the machine can open.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Writes `secret` to `path`, which must not exist yet. The file appears
// whole or not at all; when another program made it meanwhile, that one
// stays and false is returned with `*taken` set.
bool writeSecretFile(const QString& path, const QByteArray& secret, bool* taken, QString* error);

// The secret in `path`; none, with the reason in English, when it cannot be
// read or others could read it.
std::optional<QByteArray> readSecretFile(const QString& path, QString* error);
