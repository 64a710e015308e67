// Each account's Ed25519 key pair, with which its signatures and the account
// changes it makes are signed (libsodium's crypto_sign). The secret half is
// kept in the store only sealed under the account's password: a key derived
// from the password by Argon2id (crypto_pwhash, a salt of its own) closes a
// crypto_secretbox (a nonce of its own) around it. Whoever reads the
// database learns the public key and the sealed box, and can neither sign
// nor check a password with them faster than the password hash allows.
//
// The sealed box as stored is one text: "1$" then the salt, the nonce and
// the box, each Base64, separated by '$'. The leading 1 names these costs
// and this layout, so a later program can seal more dearly and still open
// the boxes made before.
//
// An opened secret key lives in memory libsodium guards (sodium_malloc):
// never swapped out where the system allows it, overwritten when freed.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class SigningKey {
public:
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // A new key pair; null when the system gives no randomness or memory.
    static std::shared_ptr<const SigningKey> generate();
    // The key sealed in `box` under the password; null when the password is
    // not the box's, or the box is damaged.
    static std::shared_ptr<const SigningKey> open(const QByteArray& box,
                                                  const QByteArray& password);
    // The key whose secret half secretKey() gave; null when these are not
    // the bytes of one.
    static std::shared_ptr<const SigningKey> fromSecretKey(const QByteArray& secret);

    // The secret half itself, for a file only its owner can read (a
    // station's key); the caller wipes the copy (sodium_memzero) when done.
    QByteArray secretKey() const;

    // The secret sealed under `password` (a fresh salt and nonce each time);
    // empty when the machine had not the memory for the derivation.
    QByteArray seal(const QByteArray& password) const;
    // The public key, Base64 (as the store and the events keep it).
    QString publicKey() const;
    // An Ed25519 signature of the bytes, Base64.
    QString sign(const QByteArray& bytes) const;

private:
    SigningKey();
    unsigned char* m_secret = nullptr; // guarded memory
    QByteArray m_public;
};

// Whether `signature` (Base64) is the holder of `publicKey` (Base64)
// signing exactly `bytes`.
bool signatureHolds(const QString& publicKey, const QString& signature, const QByteArray& bytes);

// How people compare a public key (Base64) by eye: the first 16 bytes of its
// SHA-256 in hexadecimal, in eight groups of four ("3f2a 9c01 …"); empty for
// a key that is no Ed25519 public key.
QString keyFingerprint(const QString& publicKey);
// A fingerprint as typed (any case, spaces, dashes or colons between the
// digits) in the printed form; empty when it is not 32 hexadecimal digits.
QString normalisedFingerprint(const QString& typed);
