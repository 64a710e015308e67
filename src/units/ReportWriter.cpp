/*
 * Appends a block to a report file, warning the user if that fails.
 */
#include "units/ReportWriter.h"

#include "shell/MessageBox.h"
#include "units/Report.h"

void WriteReportFile(QWidget* parent, const QString& path, const QByteArray& block) {
    const QString failure = ReportFailureText(AppendReport(path, block));
    if (!failure.isEmpty())
        ZelvWarning(parent, failure);
}
