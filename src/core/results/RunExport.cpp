#include "core/results/RunExport.h"

#include "core/text/Gbk.h"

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

QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& field : fields) {
        if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
            field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
            QString text = field;
            text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            quoted << QLatin1Char('"') + text + QLatin1Char('"');
        } else {
            quoted << field;
        }
    }
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray RunExporter::encoded(const QString& text) const {
    return m_encoding == ExportEncoding::Gbk ? toGbk(text) : text.toUtf8();
}

QByteArray RunExporter::begin() const {
    QByteArray bytes;
    if (m_encoding == ExportEncoding::Utf8Bom)
        bytes = QByteArray("\xEF\xBB\xBF");
    if (m_format == ExportFormat::Csv)
        bytes += encoded(csvLine(RunRecord::fieldNames()));
    return bytes;
}

QByteArray RunExporter::line(const RunRecord& run) const {
    if (m_format == ExportFormat::Json)
        return encoded(QString::fromUtf8(run.toJson())) + '\n';
    QStringList fields;
    for (const QString& name : RunRecord::fieldNames()) {
        const QVariant value = run.value(name);
        if (!value.isValid())
            fields << QString();
        else if (value.typeId() == QMetaType::Float)
            fields << floatText(value.toFloat());
        else
            fields << value.toString();
    }
    return encoded(csvLine(fields));
}
