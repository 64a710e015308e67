// The exported form of runs, shared by zelv-results, the results window and
// the LIMS drop: CSV per RFC 4180 with a header row (CR LF line ends, fields
// quoted only when they hold a comma, a quote, a line break or another
// control character such as TAB or NUL), or one JSON object per line, both
// with RunRecord's fields in its order (and, where runs are reviewed, the
// review's after them); in UTF-8, UTF-8 with a byte-order
// mark (for spreadsheets), or GBK.
//
// A CSV text cell that begins with =, +, -, @, TAB or CR gets a leading ',
// so that a spreadsheet shows it as text instead of running it as a formula
// (an operator named "=cmd|' /C calc'!A0"). Numbers are written as they are:
// a weight of -1.5 stays -1.5. JSON is not read by spreadsheets and is
// written unchanged.
//
// Nothing is exported changed: GBK has no emoji, for one, and a run holding
// a character GBK cannot hold is refused rather than written with a '?'.
#pragma once

#include "core/results/ChainEvent.h"
#include "core/results/RunRecord.h"

#include <QByteArray>
#include <QString>
#include <optional>

enum class ExportFormat { Csv, Json };
enum class ExportEncoding { Utf8, Utf8Bom, Gbk };

std::optional<ExportFormat> exportFormatFromName(const QString& name);
std::optional<ExportEncoding> exportEncodingFromName(const QString& name);

// The review columns that follow a run's fields where the store has
// accounts (and so signatures): review_state, approved_by, approved_at.
const QStringList& reviewFieldNames();

class RunExporter {
public:
    // `withReview`: each line also carries the run's review (ReviewState).
    RunExporter(ExportFormat format, ExportEncoding encoding, bool withReview = false)
        : m_format(format), m_encoding(encoding), m_withReview(withReview) {}
    // The bytes before the first run: the byte-order mark and the CSV header.
    QByteArray begin() const;
    // One run's line. When the encoding cannot hold a field of the run as it
    // stands, the line is empty and `unencodable` (if given) names the first
    // such field in column order; otherwise it is cleared.
    QByteArray line(const RunRecord& run, QString* unencodable = nullptr) const {
        return line(run, ReviewState(), unencodable);
    }
    QByteArray line(const RunRecord& run, const ReviewState& review,
                    QString* unencodable = nullptr) const;

private:
    QByteArray encoded(const QString& text) const;
    // Whether the encoding gives back `text` unchanged.
    bool holds(const QString& text) const;

    ExportFormat m_format;
    ExportEncoding m_encoding;
    bool m_withReview = false;
};

// A text cell as a spreadsheet must not take for a formula.
QString csvTextCell(const QString& text);
// One CSV line (with its CR LF) of the given fields.
QString csvLine(const QStringList& fields);
