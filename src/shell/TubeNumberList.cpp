#include "TubeNumberList.h"

#include "res/Gbk.h"

#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The text bytes of a record: up to the first zero, at most all four bytes.
QByteArray BytesOf(const TubeRecord& record) {
    const char* text = record.szTubeNo;
    const auto end = std::find(text, text + 4, '\0');
    return QByteArray(text, int(end - text));
}

// A record as the program creates it: at most three text bytes, zero-terminated,
// nothing after the terminator. A text of four bytes without a terminator (only
// a damaged file holds one) keeps its first three, as a new record would.
void SetText(TubeRecord& record, const QByteArray& bytes) {
    std::memset(record.szTubeNo, 0, sizeof record.szTubeNo);
    const QByteArray text = bytes.left(bytes.indexOf('\0') < 0 ? 3 : bytes.indexOf('\0'));
    std::memcpy(record.szTubeNo, text.constData(),
                std::size_t(std::min<qsizetype>(text.size(), 3)));
}

// Bytes that are whole GBK characters decode to a text that encodes back to
// the same bytes. A record cut in the middle of a character (a long tube
// number shortened to three bytes) does not.
bool IsWholeGbk(const QByteArray& bytes) {
    return ToGbk(FromGbk(bytes)) == bytes;
}

// Texts are compared byte for byte. A record that is not whole GBK cannot be
// named byte for byte by any text the operator sees, so it is matched by the
// text it is shown as; otherwise confirming the deletion dialog unchanged
// would drop it. A text with characters GBK lacks (the U+FFFD of a cut
// record among them) encodes with substitutes and names no record by its bytes.
struct Matcher {
    QString text;
    QByteArray bytes;
    bool encodable;
    explicit Matcher(const QString& t) : text(t), bytes(ToGbk(t)), encodable(FromGbk(bytes) == t) {}
    bool Matches(const TubeRecord& record) const {
        const QByteArray recordBytes = BytesOf(record);
        if (encodable && recordBytes == bytes)
            return true;
        return !IsWholeGbk(recordBytes) && TubeNumberList::TextOf(record) == text;
    }
};

} // namespace

const TubeRecord* TubeNumberList::Find(const QString& text) const {
    const Matcher matcher(text);
    for (const TubeRecord& record : m_records) {
        if (matcher.Matches(record))
            return &record;
    }
    return nullptr;
}

void TubeNumberList::StoreBlankTime(const QString& text, float blankTime) {
    const Matcher matcher(text);
    for (TubeRecord& record : m_records) {
        if (matcher.Matches(record)) {
            record.fBlankTime = blankTime;
            return;
        }
    }
    TubeRecord record;
    SetText(record, matcher.bytes.left(3));
    record.fBlankTime = blankTime;
    m_records.push_back(record);
}

QStringList TubeNumberList::Texts() const {
    QStringList texts;
    texts.reserve(size());
    for (const TubeRecord& record : m_records)
        texts.append(TextOf(record));
    return texts;
}

void TubeNumberList::RetainOnly(const QStringList& texts) {
    std::vector<Matcher> matchers;
    matchers.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        matchers.emplace_back(text);
    std::erase_if(m_records, [&](const TubeRecord& record) {
        return std::none_of(matchers.begin(), matchers.end(),
                            [&](const Matcher& m) { return m.Matches(record); });
    });
}

QByteArray TubeNumberList::ToBytes() const {
    QByteArray bytes;
    bytes.reserve(size() * qsizetype(sizeof(TubeRecord)));
    for (const TubeRecord& record : m_records) {
        TubeRecord out;
        SetText(out, BytesOf(record));
        bytes.append(out.szTubeNo, 4);
        char time[4];
        qToLittleEndian(std::bit_cast<quint32>(record.fBlankTime), time);
        bytes.append(time, 4);
    }
    return bytes;
}

TubeNumberList TubeNumberList::FromBytes(const QByteArray& bytes) {
    TubeNumberList list;
    for (qsizetype offset = 0; offset < bytes.size(); offset += 8) {
        const QByteArray piece = bytes.mid(offset, 8);
        TubeRecord record;
        SetText(record, piece.left(4));
        // A piece shorter than 8 bytes (the end of a cut-off file) keeps its
        // text; a blank time missing some of its bytes is no blank time.
        if (piece.size() == 8)
            record.fBlankTime =
                std::bit_cast<float>(qFromLittleEndian<quint32>(piece.constData() + 4));
        list.m_records.push_back(record);
    }
    return list;
}

QString TubeNumberList::TextOf(const TubeRecord& record) {
    // The decoder silently holds back a lead byte that ends the input; a space
    // after the bytes (never a second byte in GBK) makes it show as U+FFFD, so
    // a cut character stays visible instead of vanishing.
    QString text = FromGbk(BytesOf(record) + ' ');
    text.chop(1);
    return text;
}

QStringList TubeNumberList::SortedTexts() const {
    const auto key = [](const QString& text) {
        QByteArray bytes = ToGbk(text);
        for (char& c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return bytes;
    };
    QStringList texts = Texts();
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const QString& a, const QString& b) { return key(a) < key(b); });
    return texts;
}
