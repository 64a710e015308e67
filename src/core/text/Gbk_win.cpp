// GBK on Windows: code page 936 through the system's own conversion. (A Qt
// built without ICU has no GBK codec of its own.)
#include "core/text/Gbk.h"

#include <iterator>
#include <windows.h>

namespace {
constexpr UINT kGbk = 936;
// The character Qt's codec gives the single byte 0xFF, which the system's
// code page lacks; both ways, so a damaged record survives a round trip.
constexpr char16_t kPrivateFF = u'\uF8F5';

// One character of one or two bytes; U+FFFD when the code page lacks it.
void appendDecoded(QString& text, const char* bytes, int count) {
    wchar_t wide[2];
    const int length =
        MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, bytes, count, wide, int(std::size(wide)));
    if (length <= 0)
        text += QChar(QChar::ReplacementCharacter);
    else
        text += QString::fromWCharArray(wide, length);
}
} // namespace

QByteArray toGbk(const QString& text, bool* ok) {
    if (ok)
        *ok = true;
    if (text.isEmpty())
        return {};
    if (const qsizetype at = text.indexOf(QChar(kPrivateFF)); at >= 0) {
        bool headOk = true;
        bool tailOk = true;
        QByteArray bytes =
            toGbk(text.left(at), &headOk) + '\xFF' + toGbk(text.mid(at + 1), &tailOk);
        if (ok)
            *ok = headOk && tailOk;
        return bytes;
    }
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    const int length =
        WideCharToMultiByte(kGbk, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    QByteArray bytes(length, Qt::Uninitialized);
    BOOL defaultUsed = FALSE;
    WideCharToMultiByte(kGbk, 0, wide, int(text.size()), bytes.data(), length, nullptr,
                        &defaultUsed);
    if (ok)
        *ok = !defaultUsed;
    return bytes;
}

QString fromGbk(const QByteArray& bytes) {
    // Decoded the way Qt's GBK decoder does on Linux, so that a tube record
    // cut in the middle of a character shows, and stays apart from the
    // whole one, alike on both platforms: a lead byte whose next byte is no
    // trail byte and a pair the code page lacks become U+FFFD (the byte
    // after such a lead byte is read again on its own), 0xFF is U+F8F5, and a lead
    // byte that ends the bytes waits for its second byte (is left out).
    QString text;
    text.reserve(bytes.size());
    const auto byteAt = [&bytes](qsizetype i) { return quint8(bytes.at(i)); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = byteAt(i);
        if (b < 0x80) {
            text += QLatin1Char(char(b));
            ++i;
            continue;
        }
        if (b == 0x80) { // the euro sign, a single byte in this code page
            appendDecoded(text, bytes.constData() + i, 1);
            ++i;
            continue;
        }
        if (b == 0xFF) { // a private character, as Qt's codec reads it
            text += QChar(kPrivateFF);
            ++i;
            continue;
        }
        if (i + 1 == bytes.size())
            break;
        const quint8 t = byteAt(i + 1);
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            appendDecoded(text, bytes.constData() + i, 2);
            i += 2;
        } else {
            text += QChar(QChar::ReplacementCharacter);
            ++i;
        }
    }
    return text;
}
