// The list of known viscometer tubes with the blank flow time last entered for
// each, in the order the tubes were first entered.
//
// A record is 8 bytes, the same in memory and in the file "qdv2.sav": bytes
// 0-3 the tube number in code page 936, at most three bytes and zero-terminated
// (bytes after the terminator written as 0); bytes 4-7 the blank time as an
// IEEE single, little-endian. The file is the records back to back.
// Texts are compared byte for byte over the whole text (as GBK bytes). A
// record whose bytes end in half a character (a long number cut to three
// bytes) is shown with U+FFFD in its place and matched by that shown text, so
// that handing texts() back to RetainOnly keeps every record.
//
// A damaged file never stops the load: a record with no zero in bytes 0-3
// keeps bytes 0-2 as its text, as a new record would; a trailing piece shorter
// than 8 bytes becomes a record with the text its bytes give and blank time 0.
// Every record is written back well-formed, so the next file is whole again.
//
// Lists of a hundred thousand tubes stay quick: every operation is one pass
// over the records or a hash lookup. The first record of each text is kept
// in a table by its bytes, so finding and storing a tube costs the same
// whatever the length of the list.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

struct TubeRecord {
    char szTubeNo[4] = {0, 0, 0, 0};
    float fBlankTime = 0.0f;
};
static_assert(sizeof(TubeRecord) == 8);

class TubeList {
public:
    // The first record whose text equals `text`, or nullptr.
    const TubeRecord* find(const QString& text) const;
    // Updates the first record with this text, or appends a new one holding
    // the text's first three bytes.
    void storeBlankTime(const QString& text, float blankTime);
    // Tube texts in list order.
    QStringList texts() const;
    // Tube texts in the order the dialogs list them: by their code page 936
    // bytes (so Chinese characters come in pinyin order), Latin letters
    // without regard to case; equal texts keep their list order.
    QStringList sortedTexts() const;
    // Removes every record whose text is none of `texts`; keeps the order.
    void retainOnly(const QStringList& texts);

    const std::vector<TubeRecord>& records() const { return m_records; }
    int size() const { return int(m_records.size()); }
    void clear();

    // The file's bytes, and the list read back from them.
    QByteArray toBytes() const;
    static TubeList fromBytes(const QByteArray& bytes);

    // The text of a record (GBK bytes up to the terminator, at most four).
    static QString textOf(const TubeRecord& record);

private:
    // The position of the first record that `text` names, -1 for none.
    qsizetype firstMatch(const QString& text) const;
    // Enters the record at `index` (the last one so far) into the tables;
    // `cutText` is the shown text of a record cut in a character, else null.
    void index(qsizetype index, const QString& cutText);

    std::vector<TubeRecord> m_records;
    // The first record of each text, by its four text bytes.
    QHash<quint32, qsizetype> m_firstByBytes;
    // The first record cut in a character for each text it is shown as.
    QHash<QString, qsizetype> m_firstCutByText;
};
