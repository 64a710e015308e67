/*
 * Makes, seals, opens and uses Ed25519 key pairs. A SigningKey comes only from generate, open or
 * fromSecretKey, which start libsodium, check the allocation and fill both halves before handing
 * the key out as const; the methods that use the secret rely on that and do not check again. seal
 * and open mirror each other: both derive the box key from password and salt with the same costs,
 * and the text seal writes is the text open splits. signatureHolds and the fingerprint functions
 * work on the public half alone and need no SigningKey.
 */
#include "core/accounts/SigningKey.h"

#include <QCryptographicHash>
#include <QList>
#include <cctype>
#include <cstring>
#include <sodium.h>

namespace {
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The sealed box's form 1: Argon2id with 3 passes over 12 MiB. The
// derivation is what a signature adds to its sign-in, so it must stay near
// 50 ms on a station PC (bench/SigningBench.cpp measures it); libsodium's
// interactive limits (64 MiB, 2 passes) took five times that on the build
// machine. These are among the costs commonly recommended for Argon2id
// (OWASP: 12 MiB with 3 passes, as costly to guess against as 19 MiB with 2).
const QByteArray kSealForm = QByteArrayLiteral("1");
// The passes and memory are not written into the box; only the form is. Changing either under form
// "1" would derive a different key and leave the boxes already stored impossible to open, so new
// costs need a new form, with open still knowing the old one.
constexpr unsigned long long kSealPasses = 3;
constexpr size_t kSealMemory = size_t(12) * 1024 * 1024;

// `key` must have room for crypto_secretbox_KEYBYTES and `salt` must hold crypto_pwhash_SALTBYTES,
// as neither length is passed on. False usually means the memory could not be had.
bool deriveBoxKey(unsigned char* key, const QByteArray& password, const unsigned char* salt) {
    return crypto_pwhash(key, crypto_secretbox_KEYBYTES, password.constData(),
                         static_cast<unsigned long long>(password.size()), salt, kSealPasses,
                         kSealMemory, crypto_pwhash_ALG_ARGON2ID13) == 0;
}

// Strict decoding: one wrong character gives an empty array, which the callers then refuse by its
// length. A character outside Latin-1 becomes '?', which is not Base64 either.
QByteArray fromBase64(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}
} // namespace

SigningKey::SigningKey() {
    // May be null when guarded memory runs out, so each factory tests it before use. sodium_malloc
    // needs sodium_init first, which is why the factories call sodiumReady before constructing.
    m_secret = static_cast<unsigned char*>(sodium_malloc(crypto_sign_SECRETKEYBYTES));
}

SigningKey::~SigningKey() {
    sodium_free(m_secret); // overwrites it first
}

std::shared_ptr<const SigningKey> SigningKey::generate() {
    if (!sodiumReady())
        return nullptr;
    // make_shared cannot reach the private constructor, hence the plain new.
    std::shared_ptr<SigningKey> key(new SigningKey);
    if (!key->m_secret)
        return nullptr;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    if (crypto_sign_keypair(publicKey, key->m_secret) != 0)
        return nullptr;
    key->m_public = QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
    return key;
}

std::shared_ptr<const SigningKey> SigningKey::open(const QByteArray& box,
                                                   const QByteArray& password) {
    if (!sodiumReady())
        return nullptr;
    // '$' is not a Base64 character, so a well-formed box splits into exactly four parts.
    const QList<QByteArray> parts = box.split('$');
    if (parts.size() != 4 || parts[0] != kSealForm)
        return nullptr;
    const QByteArray salt = QByteArray::fromBase64(parts[1]);
    const QByteArray nonce = QByteArray::fromBase64(parts[2]);
    const QByteArray sealed = QByteArray::fromBase64(parts[3]);
    // libsodium reads fixed lengths from these pointers, so a short part would be read past its
    // end. The sizes are 16 for the salt, 24 for the nonce and 16 + 64 = 80 for the sealed secret.
    if (salt.size() != crypto_pwhash_SALTBYTES || nonce.size() != crypto_secretbox_NONCEBYTES ||
        sealed.size() != crypto_secretbox_MACBYTES + crypto_sign_SECRETKEYBYTES)
        return nullptr;
    std::shared_ptr<SigningKey> key(new SigningKey);
    auto* boxKey = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    if (!key->m_secret || !boxKey) {
        // One of the two may have been allocated. sodium_free accepts null, and the key frees its
        // own memory.
        sodium_free(boxKey);
        return nullptr;
    }
    // A wrong password derives another key, the box's authentication tag then does not fit and
    // opening fails. A damaged box fails the same way, so the caller cannot tell the two apart.
    const bool opened =
        deriveBoxKey(boxKey, password, reinterpret_cast<const unsigned char*>(salt.constData())) &&
        crypto_secretbox_open_easy(
            key->m_secret, reinterpret_cast<const unsigned char*>(sealed.constData()),
            static_cast<unsigned long long>(sealed.size()),
            reinterpret_cast<const unsigned char*>(nonce.constData()), boxKey) == 0;
    // Freed before the result is looked at, so the box key is wiped on both paths.
    sodium_free(boxKey);
    if (!opened)
        return nullptr;
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // The public half is taken from the opened secret, so the box need not store it separately.
    crypto_sign_ed25519_sk_to_pk(publicKey, key->m_secret);
    key->m_public = QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
    return key;
}

std::shared_ptr<const SigningKey> SigningKey::fromSecretKey(const QByteArray& secret) {
    if (!sodiumReady() || secret.size() != crypto_sign_SECRETKEYBYTES)
        return nullptr;
    std::shared_ptr<SigningKey> key(new SigningKey);
    if (!key->m_secret)
        return nullptr;
    std::memcpy(key->m_secret, secret.constData(), crypto_sign_SECRETKEYBYTES);
    // The public half is kept in the secret's second half; it must be the
    // one its seed makes, or the bytes were damaged.
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char remade[crypto_sign_SECRETKEYBYTES];
    crypto_sign_ed25519_sk_to_seed(seed, key->m_secret);
    crypto_sign_seed_keypair(publicKey, remade, seed);
    const bool same = sodium_memcmp(remade, key->m_secret, sizeof remade) == 0;
    // These stack copies hold the secret too, so they are wiped before either return.
    sodium_memzero(seed, sizeof seed);
    sodium_memzero(remade, sizeof remade);
    if (!same)
        return nullptr;
    key->m_public = QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey);
    return key;
}

QByteArray SigningKey::secretKey() const {
    return QByteArray(reinterpret_cast<const char*>(m_secret), crypto_sign_SECRETKEYBYTES);
}

// Needs no sodiumReady of its own: the key exists, so a factory has already called it.
QByteArray SigningKey::seal(const QByteArray& password) const {
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    auto* boxKey = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    if (!boxKey)
        return {};
    // The box is longer than the secret by its authentication tag.
    QByteArray sealed(crypto_secretbox_MACBYTES + crypto_sign_SECRETKEYBYTES, '\0');
    const bool done =
        deriveBoxKey(boxKey, password, salt) &&
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()), m_secret,
                              crypto_sign_SECRETKEYBYTES, nonce, boxKey) == 0;
    sodium_free(boxKey);
    if (!done)
        return {};
    // The lengths are fixed: "1$", 24 characters of salt, '$', 32 of nonce, '$' and 108 for the 80
    // sealed bytes, 168 in all. open depends on this order.
    return kSealForm + '$' +
           QByteArray(reinterpret_cast<const char*>(salt), sizeof salt).toBase64() + '$' +
           QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64() + '$' +
           sealed.toBase64();
}

QString SigningKey::publicKey() const {
    return QString::fromLatin1(m_public.toBase64());
}

QString SigningKey::sign(const QByteArray& bytes) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr,
                         reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()), m_secret);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64());
}

bool signatureHolds(const QString& publicKey, const QString& signature, const QByteArray& bytes) {
    if (!sodiumReady())
        return false;
    const QByteArray key = fromBase64(publicKey);
    const QByteArray sig = fromBase64(signature);
    // The verification takes no lengths for key and signature, so both must be checked here. This
    // also catches text that did not decode.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || sig.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()),
                                       reinterpret_cast<const unsigned char*>(key.constData())) ==
           0;
}

QString keyFingerprint(const QString& publicKey) {
    const QByteArray key = fromBase64(publicKey);
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    // Half of the 32-byte hash is kept: 16 bytes give 32 digits. toHex writes lower case, which
    // normalisedFingerprint matches.
    const QByteArray hex =
        QCryptographicHash::hash(key, QCryptographicHash::Sha256).left(16).toHex();
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups << QString::fromLatin1(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}

QString normalisedFingerprint(const QString& typed) {
    QString digits;
    for (const QChar c : typed) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char(':'))
            continue;
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
            return {};
        // Lower case and the same grouping let the result be compared as plain text with
        // keyFingerprint's: "3F2A-9C01" at the start becomes "3f2a 9c01".
        digits += c.toLower();
    }
    if (digits.size() != 32)
        return {};
    QStringList groups;
    for (qsizetype i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}
