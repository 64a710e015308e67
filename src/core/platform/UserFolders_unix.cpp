/*
 * Answers with fixed choices for folders and places installed files.
 */
#include "core/platform/UserFolders.h"

#include <QDir>
#include <QFile>

QString documentsFolder() {
    return QDir::homePath();
}

bool userFilesBesideProgram() {
    return true;
}

// Where a file exists at `at`, both attempts fail and it stays.
bool placeInstalledFile(const QString& installed, const QString& at) {
    return QFile::link(installed, at) || QFile::copy(installed, at);
}
