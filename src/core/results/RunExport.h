// The exported form of runs, shared by zelv-results and the results window:
// CSV per RFC 4180 with a header row (CR LF line ends, fields quoted only when
// they hold a comma, a quote or a line break), or one JSON object per line,
// both with RunRecord's fields in its order; in UTF-8, UTF-8 with a
// byte-order mark (for spreadsheets), or GBK.
#pragma once

#include "core/results/RunRecord.h"

#include <QByteArray>
#include <QString>
#include <optional>

enum class ExportFormat { Csv, Json };
enum class ExportEncoding { Utf8, Utf8Bom, Gbk };

std::optional<ExportFormat> exportFormatFromName(const QString& name);
std::optional<ExportEncoding> exportEncodingFromName(const QString& name);

class RunExporter {
public:
    RunExporter(ExportFormat format, ExportEncoding encoding)
        : m_format(format), m_encoding(encoding) {}
    // The bytes before the first run: the byte-order mark and the CSV header.
    QByteArray begin() const;
    // One run's line.
    QByteArray line(const RunRecord& run) const;

private:
    QByteArray encoded(const QString& text) const;

    ExportFormat m_format;
    ExportEncoding m_encoding;
};

// One CSV line (with its CR LF) of the given fields.
QString csvLine(const QStringList& fields);
