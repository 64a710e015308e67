/*
 * Seals a secret with DPAPI before it goes to disk and unseals it after reading. Both ways pass
 * bytes through blobs: the input blob borrows a QByteArray's memory, while the output is allocated
 * by Windows and must be copied and then released with LocalFree().
 */
#include "core/platform/SecretFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <windows.h>
#include <wincrypt.h>
#include <dpapi.h>

namespace {
// Limits the sealed bytes, which are more than the secret's own.
constexpr qsizetype kLongestSealed = 16384;

// Must run before another Windows call replaces the thread's last error.
QString lastErrorText() {
    return QStringLiteral("Windows error %1").arg(GetLastError());
}

// The blob points into `bytes` without copying, so `bytes` must outlive it and stay unchanged. The
// cast only satisfies the field's type.
DATA_BLOB blobOf(const QByteArray& bytes) {
    DATA_BLOB blob;
    blob.cbData = DWORD(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return blob;
}
} // namespace

bool writeSecretFile(const QString& path, const QByteArray& secret, bool* taken, QString* error) {
    *taken = false;
    if (QFileInfo::exists(path)) {
        *taken = true;
        *error = QStringLiteral("%1 exists already").arg(path);
        return false;
    }
    DATA_BLOB in = blobOf(secret);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"zelv", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
        *error = QStringLiteral("%1 cannot be sealed: %2").arg(path, lastErrorText());
        return false;
    }
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    // Writes to a temporary file that takes the final name on commit(), so a failed write leaves
    // no partial file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit()) {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

std::optional<QByteArray> readSecretFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte over the limit is enough to tell that the file is too long.
    const QByteArray sealed = file.read(kLongestSealed + 1);
    if (sealed.size() > kLongestSealed) {
        *error = QStringLiteral("%1 is too long for a secret").arg(path);
        return std::nullopt;
    }
    DATA_BLOB in = blobOf(sealed);
    DATA_BLOB out{};
    // With prompts forbidden, the call fails instead of showing a dialog.
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
        *error = QStringLiteral("%1 cannot be opened by this user: %2").arg(path, lastErrorText());
        return std::nullopt;
    }
    QByteArray secret(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    // Wipes the unsealed bytes before their memory is released; the copy above must come first.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return secret;
}
