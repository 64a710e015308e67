/*
 * Keeps one signing key per port, in a file and in an in-memory cache, and uses it to sign runs.
 * Signing and key requests go through load() with leave to make a missing key, while the ownership
 * question goes through it without. One mutex covers the cache and the file work. Checking a run's
 * signature needs none of this and uses only what the run carries.
 */
#include "core/results/StationKeys.h"

#include "core/platform/SecretFile.h"

#include <QDir>
#include <QFileInfo>
#include <sodium.h>

namespace {
// The file's text: a line naming its form, then the secret key in Base64.
const QByteArray kKeyFileForm = QByteArrayLiteral("zelv station key 1\n");

// Wipes the copies of a secret key the file's text went through.
void wipe(QByteArray& bytes) {
    // sodium_memzero is used because a plain memset on memory that is not read again may be
    // optimised away.
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}
} // namespace

StationKeys::StationKeys(const QString& folder) : m_folder(folder) {}

// Port "/dev/ttyUSB0" gives "station-_dev_ttyUSB0.key". The test for codes below 128 is needed
// because isLetterOrNumber() also accepts letters of other scripts.
QString StationKeys::pathOf(const QString& port) const {
    QString name = port;
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return QDir(m_folder).filePath(QStringLiteral("station-%1.key").arg(name));
}

std::shared_ptr<const SigningKey> StationKeys::load(const QString& port, bool make,
                                                    QString* error) {
    // Held to the end, file work included, so two threads asking first for the same port cannot
    // each make a key.
    const std::lock_guard lock(m_mutex);
    if (const auto known = m_keys.constFind(port); known != m_keys.constEnd())
        return *known;
    const QString path = pathOf(port);
    std::shared_ptr<const SigningKey> key;
    if (!QFileInfo::exists(path)) {
        if (!make) {
            *error = QStringLiteral("%1 does not exist").arg(path);
            return nullptr;
        }
        key = SigningKey::generate();
        if (!key) {
            *error = QStringLiteral("no key can be made: the system gives no randomness");
            return nullptr;
        }
        if (!QDir().mkpath(m_folder)) {
            *error = QStringLiteral("the folder %1 cannot be made").arg(m_folder);
            return nullptr;
        }
        QByteArray secret = key->secretKey();
        QByteArray text = kKeyFileForm + secret.toBase64() + '\n';
        bool taken = false;
        const bool written = writeSecretFile(path, text, &taken, error);
        wipe(secret);
        wipe(text);
        // Another program of this user made it meanwhile: its key is the one.
        if (!written && !taken)
            return nullptr;
        // Dropping the generated key sends control into the read below; otherwise this process
        // would sign with a key that no file holds.
        if (!written)
            key.reset();
    }
    if (!key) {
        std::optional<QByteArray> text = readSecretFile(path, error);
        if (!text)
            return nullptr;
        // Stays empty unless the file starts with the exact form line, its newline included.
        QByteArray secret;
        if (text->startsWith(kKeyFileForm))
            secret = QByteArray::fromBase64(text->mid(kKeyFileForm.size()).trimmed());
        wipe(*text);
        key = SigningKey::fromSecretKey(secret);
        wipe(secret);
        if (!key) {
            *error = QStringLiteral("%1 holds no station key").arg(path);
            return nullptr;
        }
    }
    // Reached only with a key in hand, so a failed load is tried again on the next call.
    m_keys.insert(port, key);
    return key;
}

std::shared_ptr<const SigningKey> StationKeys::keyOf(const QString& port, QString* error) {
    return load(port, true, error);
}

bool StationKeys::sign(RunRecord& run, QString* error) {
    run.stationKey.clear();
    run.stationSignature.clear();
    const std::shared_ptr<const SigningKey> key = keyOf(run.port, error);
    if (!key)
        return false;
    run.stationKey = key->publicKey();
    // stationSignatureProblem() rebuilds these bytes with the signature already filled in, so
    // signedBytes() must not depend on it.
    run.stationSignature = key->sign(run.signedBytes());
    return true;
}

// A missing or unreadable key file answers false, and the reason is dropped.
bool StationKeys::isOwnKey(const QString& port, const QString& publicKey) {
    QString ignored;
    const std::shared_ptr<const SigningKey> key = load(port, false, &ignored);
    return key && key->publicKey() == publicKey;
}

QString stationSignatureProblem(const RunRecord& run) {
    if (run.stationSignature.isEmpty())
        return QStringLiteral("it carries no station signature");
    if (keyFingerprint(run.stationKey).isEmpty())
        return QStringLiteral("its station key is no key");
    if (!signatureHolds(run.stationKey, run.stationSignature, run.signedBytes()))
        return QStringLiteral("its station signature does not hold: the run was changed after "
                              "its station signed it");
    return {};
}
