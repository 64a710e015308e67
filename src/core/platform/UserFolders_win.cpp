/*
 * Answers with the Documents folder, or home when there is none, and copies installed files.
 */
#include "core/platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

bool userFilesBesideProgram() {
    return false;
}

// QFile::copy() does not overwrite: an existing `at` gives false.
bool placeInstalledFile(const QString& installed, const QString& at) {
    return QFile::copy(installed, at);
}
