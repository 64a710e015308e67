// The unit's report writer: appends a run's report block and tells the
// operator when that fails (reportFailureText, caption "ZELV", exclamation
// icon). It always returns normally, so the unit still shows its figures and
// ends the run; the report of that run is then missing from the file, or, after
// a failed write, incomplete.
#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

void writeReportFile(QWidget* parent, const QString& path, const QByteArray& block);
