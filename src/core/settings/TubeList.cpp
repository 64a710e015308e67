#include "core/settings/TubeList.h"

#include "core/text/Gbk.h"

#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

// The text bytes of a record: up to the first zero, at most all four bytes.
QByteArray bytesOf(const TubeRecord& record) {
    const char* text = record.szTubeNo;
    const auto end = std::find(text, text + 4, '\0');
    return QByteArray(text, int(end - text));
}

// A record as the program creates it: at most three text bytes, zero-terminated,
// nothing after the terminator. A text of four bytes without a terminator (only
// a damaged file holds one) keeps its first three, as a new record would.
void setText(TubeRecord& record, QByteArrayView bytes) {
    std::memset(record.szTubeNo, 0, sizeof record.szTubeNo);
    const auto end = std::find(bytes.begin(), bytes.end(), '\0');
    std::memcpy(record.szTubeNo, bytes.data(),
                std::size_t(std::min<qsizetype>(end - bytes.begin(), 3)));
}

// Every record holds its text as SetText leaves it, so its four text bytes
// name the text: equal keys, equal texts.
quint32 keyOf(const TubeRecord& record) {
    quint32 key;
    std::memcpy(&key, record.szTubeNo, sizeof key);
    return key;
}

// The key a record with exactly these text bytes has; none where no record
// can hold them (more than three bytes, or a zero among them).
std::optional<quint32> keyOf(const QByteArray& bytes) {
    if (bytes.size() > 3 || bytes.contains('\0'))
        return std::nullopt;
    TubeRecord record;
    std::memcpy(record.szTubeNo, bytes.constData(), std::size_t(bytes.size()));
    return keyOf(record);
}

bool isAscii(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool isAscii(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Code page 936 both ways. It keeps ASCII as it is, so the tube numbers of
// digits and letters, nearly all of them, need no converter at all.
class Gbk936 {
public:
    QByteArray encode(const QString& text) {
        if (isAscii(text))
            return text.toLatin1();
        return toGbk(text);
    }
    QString decode(const QByteArray& bytes) {
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        return fromGbk(bytes);
    }

    // The decoder silently holds back a lead byte that ends the input; a space
    // after the bytes (never a second byte in GBK) makes it show as U+FFFD, so
    // a cut character stays visible instead of vanishing.
    QString Shown(const QByteArray& bytes) {
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        QString text = decode(bytes + ' ');
        text.chop(1);
        return text;
    }

    // Bytes that are whole GBK characters decode to a text that encodes back
    // to the same bytes. A record cut in the middle of a character (a long
    // tube number shortened to three bytes) does not.
    bool isWhole(const QByteArray& bytes) {
        return isAscii(bytes) || encode(decode(bytes)) == bytes;
    }
};

// A record's text as the dialogs show it, and whether it is cut in a character.
struct Shown {
    QString text;
    bool cut;
};
Shown show(Gbk936& gbk, const TubeRecord& record) {
    const QByteArray bytes = bytesOf(record);
    return {gbk.Shown(bytes), !gbk.isWhole(bytes)};
}

// The shown text of a record cut in a character; a null text for a whole one.
QString cutTextOf(Gbk936& gbk, const TubeRecord& record) {
    const char* text = record.szTubeNo;
    if (std::all_of(text, text + 4, [](char c) { return uchar(c) < 0x80; }))
        return QString();
    const QByteArray bytes = bytesOf(record);
    return gbk.isWhole(bytes) ? QString() : gbk.Shown(bytes);
}

// Texts are compared byte for byte. A record that is not whole GBK cannot be
// named byte for byte by any text the operator sees, so it is matched by the
// text it is shown as; otherwise confirming the deletion dialog unchanged
// would drop it. A text with characters GBK lacks (the U+FFFD of a cut
// record among them) encodes with substitutes and names no record by its bytes.
struct Query {
    QByteArray bytes;
    // The key of the records whose bytes the text names; none for a text
    // that names no record by its bytes.
    std::optional<quint32> key;
    Query(Gbk936& gbk, const QString& text) : bytes(gbk.encode(text)) {
        if (gbk.decode(bytes) == text)
            key = keyOf(bytes);
    }
};

template <typename Key>
void insertFirst(QHash<Key, qsizetype>& table, const Key& key, qsizetype at) {
    if (!table.contains(key))
        table.insert(key, at);
}

} // namespace

qsizetype TubeList::firstMatch(const QString& text) const {
    Gbk936 gbk;
    const Query query(gbk, text);
    const qsizetype byBytes = query.key ? m_firstByBytes.value(*query.key, -1) : -1;
    const qsizetype byShown = m_firstCutByText.value(text, -1);
    if (byBytes < 0 || byShown < 0)
        return std::max(byBytes, byShown);
    return std::min(byBytes, byShown);
}

void TubeList::index(qsizetype index, const QString& cutText) {
    insertFirst(m_firstByBytes, keyOf(m_records[std::size_t(index)]), index);
    if (!cutText.isNull())
        insertFirst(m_firstCutByText, cutText, index);
}

const TubeRecord* TubeList::find(const QString& text) const {
    const qsizetype at = firstMatch(text);
    return at < 0 ? nullptr : &m_records[std::size_t(at)];
}

void TubeList::storeBlankTime(const QString& text, float blankTime) {
    if (const qsizetype at = firstMatch(text); at >= 0) {
        m_records[std::size_t(at)].fBlankTime = blankTime;
        return;
    }
    Gbk936 gbk;
    TubeRecord record;
    setText(record, gbk.encode(text).left(3));
    record.fBlankTime = blankTime;
    m_records.push_back(record);
    index(qsizetype(m_records.size()) - 1, cutTextOf(gbk, record));
}

QStringList TubeList::texts() const {
    Gbk936 gbk;
    QStringList texts;
    texts.reserve(size());
    for (const TubeRecord& record : m_records)
        texts.append(gbk.Shown(bytesOf(record)));
    return texts;
}

void TubeList::retainOnly(const QStringList& texts) {
    Gbk936 gbk;
    QSet<quint32> keepKeys;
    keepKeys.reserve(texts.size());
    for (const QString& text : texts) {
        if (const Query query(gbk, text); query.key)
            keepKeys.insert(*query.key);
    }
    // Only records cut in a character are matched by their shown text.
    QSet<QString> keepShown;
    if (!m_firstCutByText.isEmpty())
        keepShown = QSet<QString>(texts.begin(), texts.end());

    // One pass: the records kept move up in their order and are entered anew.
    m_firstByBytes.clear();
    m_firstCutByText.clear();
    std::size_t kept = 0;
    for (const TubeRecord& record : m_records) {
        const QString cutText = cutTextOf(gbk, record);
        const bool keep =
            cutText.isNull() ? keepKeys.contains(keyOf(record)) : keepShown.contains(cutText);
        if (!keep)
            continue;
        m_records[kept] = record;
        index(qsizetype(kept), cutText);
        ++kept;
    }
    m_records.resize(kept);
}

void TubeList::clear() {
    m_records.clear();
    m_firstByBytes.clear();
    m_firstCutByText.clear();
}

QByteArray TubeList::toBytes() const {
    QByteArray bytes;
    bytes.reserve(size() * qsizetype(sizeof(TubeRecord)));
    for (const TubeRecord& record : m_records) {
        TubeRecord out;
        setText(out, bytesOf(record));
        bytes.append(out.szTubeNo, 4);
        char time[4];
        qToLittleEndian(std::bit_cast<quint32>(record.fBlankTime), time);
        bytes.append(time, 4);
    }
    return bytes;
}

TubeList TubeList::fromBytes(const QByteArray& bytes) {
    Gbk936 gbk;
    TubeList list;
    const qsizetype count = (bytes.size() + 7) / 8;
    list.m_records.reserve(std::size_t(count));
    list.m_firstByBytes.reserve(count);
    for (qsizetype offset = 0; offset < bytes.size(); offset += 8) {
        const QByteArrayView piece = QByteArrayView(bytes).sliced(offset).first(
            std::min<qsizetype>(8, bytes.size() - offset));
        TubeRecord record;
        setText(record, piece.first(std::min<qsizetype>(4, piece.size())));
        // A piece shorter than 8 bytes (the end of a cut-off file) keeps its
        // text; a blank time missing some of its bytes is no blank time.
        if (piece.size() == 8)
            record.fBlankTime = std::bit_cast<float>(qFromLittleEndian<quint32>(piece.data() + 4));
        list.m_records.push_back(record);
        list.index(qsizetype(list.m_records.size()) - 1, cutTextOf(gbk, record));
    }
    return list;
}

QString TubeList::textOf(const TubeRecord& record) {
    Gbk936 gbk;
    return gbk.Shown(bytesOf(record));
}

QStringList TubeList::sortedTexts() const {
    // The sort key is the text's code page 936 bytes with A-Z taken as a-z,
    // packed big-endian into 64 bits so that comparing keys compares the
    // bytes. A whole record's key is its own bytes; a cut record's is its
    // shown text encoded (U+FFFD as the code page's substitute). Either is at
    // most three characters of two bytes, and never holds a zero byte, so the
    // padding sorts a shorter text before a longer one it begins.
    Gbk936 gbk;
    struct Entry {
        quint64 key;
        QString text;
    };
    std::vector<Entry> entries;
    entries.reserve(m_records.size());
    for (const TubeRecord& record : m_records) {
        const Shown shown = show(gbk, record);
        const QByteArray bytes = shown.cut ? gbk.encode(shown.text) : bytesOf(record);
        quint64 key = 0;
        for (qsizetype i = 0; i < 8; ++i) {
            uchar c = i < bytes.size() ? uchar(bytes[i]) : 0;
            if (c >= 'A' && c <= 'Z')
                c = uchar(c - 'A' + 'a');
            key = key << 8 | c;
        }
        entries.push_back({key, shown.text});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    QStringList texts;
    texts.reserve(size());
    for (Entry& entry : entries)
        texts.append(std::move(entry.text));
    return texts;
}
