/*
 * Picks the viewer afresh at each call and starts it without waiting for it to end.
 */
#include "TextViewer.h"

#include <QProcess>

void StartTextViewer(const QString& file) {
    QString viewer = qEnvironmentVariable("ZELV_TEXT_VIEWER");
    if (viewer.isEmpty()) {
#ifdef Q_OS_WIN
        viewer = QStringLiteral("notepad.exe");
#else
        viewer = QStringLiteral("xdg-open");
#endif
    }
    QProcess::startDetached(viewer, {file});
}
