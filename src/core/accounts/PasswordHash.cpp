/*
 * Checks, hashes, verifies and wipes passwords through libsodium. hashPassword refuses whatever
 * passwordProblem objects to, while passwordMatches repeats only the length limit, so text that is
 * not UTF-8 simply fails to match. Both answer with failure when libsodium cannot start.
 */
#include "core/accounts/PasswordHash.h"

#include <QStringDecoder>
#include <sodium.h>

namespace {
bool sodiumReady() {
    // sodium_init gives 0 the first time, 1 when already started and -1 on failure, so a start
    // made elsewhere counts as ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QString passwordProblem(const QByteArray& utf8) {
    if (utf8.isEmpty())
        return QStringLiteral("the password is empty");
    // Bytes count, not characters: 341 Chinese characters of three bytes make 1023 and pass, 342
    // make 1026 and do not.
    if (utf8.size() > kMaxPasswordBytes)
        return QStringLiteral("the password is longer than %1 bytes").arg(kMaxPasswordBytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError says nothing before it.
    // Stateless makes a sequence cut off at the end an error too.
    const QString decoded = decoder(utf8);
    if (decoder.hasError())
        return QStringLiteral("the password is not UTF-8 text");
    return {};
}

QByteArray hashPassword(const QByteArray& utf8) {
    if (!sodiumReady() || !passwordProblem(utf8).isEmpty())
        return {};
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    // Copies up to the NUL, leaving out the padding behind the text.
    return QByteArray(hash);
}

bool passwordMatches(const QByteArray& hash, const QByteArray& utf8) {
    if (!sodiumReady() || hash.isEmpty() || hash.size() >= crypto_pwhash_STRBYTES ||
        utf8.size() > kMaxPasswordBytes)
        return false;
    // The hash must end in its NUL within the size libsodium reads.
    char text[crypto_pwhash_STRBYTES] = {};
    std::copy(hash.cbegin(), hash.cend(), text);
    return crypto_pwhash_str_verify(text, utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

void forgetPassword(QByteArray& utf8) {
    if (!utf8.isEmpty())
        sodium_memzero(utf8.data(), static_cast<size_t>(utf8.size()));
    utf8.clear();
}
