#include "ui/ReportWriter.h"

#include "ui/MessageBox.h"
#include "core/unit/Report.h"

void WriteReportFile(QWidget* parent, const QString& path, const QByteArray& block) {
    const QString failure = ReportFailureText(AppendReport(path, block));
    if (!failure.isEmpty())
        ZelvWarning(parent, failure);
}
