/*
 * Turns run records into export bytes: begin() gives what precedes the first run, and line() gives
 * one complete line for one run. line() first builds the whole line as Unicode text, from CSV
 * cells or as a JSON object, and encodes it only once holds() has shown that the encoding gives
 * the text back. The exporter keeps nothing between calls but its format, encoding and review
 * flag. Header and cells both follow RunRecord::fieldNames(), which keeps them aligned.
 */
#include "core/results/RunExport.h"

#include "core/text/Gbk.h"

#include <QJsonArray>
#include <QJsonDocument>

// The match is exact and case-sensitive: "CSV" gives none, as an unknown name does, and the caller
// has to handle that.
std::optional<ExportFormat> exportFormatFromName(const QString& name) {
    if (name == QLatin1String("csv"))
        return ExportFormat::Csv;
    if (name == QLatin1String("json"))
        return ExportFormat::Json;
    return std::nullopt;
}

std::optional<ExportEncoding> exportEncodingFromName(const QString& name) {
    if (name == QLatin1String("utf-8"))
        return ExportEncoding::Utf8;
    if (name == QLatin1String("utf-8-bom"))
        return ExportEncoding::Utf8Bom;
    if (name == QLatin1String("gbk"))
        return ExportEncoding::Gbk;
    return std::nullopt;
}

namespace {
// RFC 4180 has room for no control character but CR and LF, and those only
// inside quotes; a quoted TAB or NUL at least keeps the cell in one piece
// for every reader.
bool needsQuotes(const QString& field) {
    for (const QChar c : field)
        if (c == u',' || c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

// Has to run before csvLine(), which adds the quotes: the text =1,2 becomes '=1,2 here and is then
// enclosed in quotes because of its comma.
QString csvTextCell(const QString& text) {
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return QLatin1Char('\'') + text;
    default:
        return text;
    }
}
QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        if (needsQuotes(field)) {
            QString text = field;
            // Inner quotes are doubled before the outer ones go on, so that the outer ones stay
            // single: a"b becomes "a""b".
            text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + text + QLatin1Char('"');
        } else {
            quoted << field;
        }
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

const QStringList& reviewFieldNames() {
    static const QStringList names = {QStringLiteral("review_state"), QStringLiteral("approved_by"),
                                      QStringLiteral("approved_at")};
    return names;
}

QByteArray RunExporter::encoded(const QString& text) const {
    return m_encoding == ExportEncoding::Gbk ? toGbk(text) : text.toUtf8();
}

QByteArray RunExporter::begin() const {
    QByteArray bytes;
    if (m_encoding == ExportEncoding::Utf8Bom)
        bytes = QByteArray("\xEF\xBB\xBF");
    // JSON has no header, so for it begin() is empty unless a byte-order mark was asked for.
    if (m_format == ExportFormat::Csv)
        bytes += encoded(csvLine(m_withReview ? RunRecord::fieldNames() + reviewFieldNames()
                                              : RunRecord::fieldNames()));
    return bytes;
}

bool RunExporter::holds(const QString& text) const {
    // UTF-8 passes without a conversion; for GBK, a character that comes back as another makes the
    // comparison fail.
    return m_encoding != ExportEncoding::Gbk || fromGbk(toGbk(text)) == text;
}

QByteArray RunExporter::line(const RunRecord& run, const ReviewState& review,
                             QString* unencodable) const {
    if (unencodable)
        unencodable->clear();
    QString text;
    QStringList cells;
    const QStringList reviewValues = {review.state, review.approvedBy, review.approvedAt};
    if (m_format == ExportFormat::Json) {
        // The export's fields are the columns; the station's signature stays
        // with the store (verify checks it).
        RunRecord exported = run;
        // Cleared on the copy, because toJson() writes both station members as soon as either is
        // set.
        exported.stationKey.clear();
        exported.stationSignature.clear();
        QByteArray json = exported.toJson();
        if (m_withReview) {
            // The run's object with the review's fields after its own.
            json.chop(1);
            // The closing brace is off, so each value can be appended as a further member. A
            // QJsonDocument cannot be a bare string, so the value is written inside an array,
            // which does the escaping, and the two brackets are cut away.
            for (qsizetype i = 0; i < reviewValues.size(); ++i)
                json += ",\"" + reviewFieldNames()[i].toLatin1() + "\":" +
                        QJsonDocument(QJsonArray{reviewValues[i]})
                            .toJson(QJsonDocument::Compact)
                            .chopped(1)
                            .mid(1);
            json += '}';
        }
        text = QString::fromUtf8(json) + QLatin1Char('\n');
    } else {
        // A value that is missing still adds an empty cell, or the columns after it would shift: a
        // run with two timed flow times leaves t3 to t5 empty.
        for (const QString& name : RunRecord::fieldNames()) {
            const QVariant value = run.value(name);
            if (!value.isValid())
                cells << QString();
            else if (value.typeId() == QMetaType::Float)
                cells << floatText(value.toFloat());
            else if (value.typeId() == QMetaType::QString)
                cells << csvTextCell(value.toString());
            else
                cells << value.toString();
        }
        if (m_withReview)
            for (const QString& value : reviewValues)
                cells << csvTextCell(value);
        text = csvLine(cells);
    }
    // One round trip for the whole line; the fields one by one only to name
    // the one that failed.
    if (holds(text))
        return encoded(text);
    if (unencodable) {
        const QStringList names =
            m_withReview ? RunRecord::fieldNames() + reviewFieldNames() : RunRecord::fieldNames();
        // For JSON there are no cells, so the values are fetched again, and an index past the
        // run's own fields goes to the review values. CSV tests the cells as they would be
        // written.
        for (qsizetype i = 0; i < names.size() && unencodable->isEmpty(); ++i)
            if (!holds(cells.isEmpty() ? (i < RunRecord::fieldNames().size()
                                              ? run.value(names[i]).toString()
                                              : reviewValues[i - RunRecord::fieldNames().size()])
                                       : cells[i]))
                *unencodable = names[i];
        if (unencodable->isEmpty()) // not one field alone: say so rather than nothing
            *unencodable = names.join(QLatin1Char(','));
    }
    // Empty bytes mean refusal and cannot be mistaken for a line, since each line ends in a line
    // break.
    return {};
}
