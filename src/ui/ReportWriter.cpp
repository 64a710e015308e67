/*
 * Turns the outcome of one append into a box; an empty failure text means success.
 */
#include "ui/ReportWriter.h"

#include "ui/MessageBox.h"
#include "core/unit/Report.h"

void writeReportFile(QWidget* parent, const QString& path, const QByteArray& block) {
    const QString failure = reportFailureText(appendReport(path, block));
    if (!failure.isEmpty())
        zelvWarning(parent, failure);
}
