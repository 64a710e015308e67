/*
 * Picks the station's working folder from the profile, makes it, changes into it and places the
 * two guides there. The process's current folder changes as a side effect, so relative paths
 * opened afterwards resolve inside it.
 */
#include "ui/ReportsFolder.h"

#include "core/platform/UserFolders.h"
#include "core/settings/StationSettings.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

QString reportsFolderSetting(const StationSettings& app) {
    // A name of blanks counts as unset.
    const QString named = app.profileValue(kReportsFolderKey).toString().trimmed();
    const QString folder = named.isEmpty() ? kDefaultReportsFolder : named;
    return QDir::cleanPath(QDir(documentsFolder()).absoluteFilePath(folder));
}

bool enterReportsFolder(StationSettings& app, const QString& installedGuide) {
    const QString folder = reportsFolderSetting(app);
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        zelvWarning(nullptr,
                    QCoreApplication::translate("ReportsFolder",
                                                "无法使用报告目录“%1”。\n报告将写入当前目录“%2”。")
                        .arg(QDir::toNativeSeparators(folder),
                             QDir::toNativeSeparators(QDir::currentPath())));
        return false;
    }
    // Noted after both steps succeeded, so a failed call leaves the earlier value.
    app.reportsFolder = QDir::toNativeSeparators(folder);

    // The English guide lies beside the Chinese one.
    const QString installedEnglish = QFileInfo(installedGuide).dir().filePath(kEnglishGuideFile);
    for (const auto& [installed, name] :
         {std::pair{installedGuide, kGuideFile}, std::pair{installedEnglish, kEnglishGuideFile}}) {
        const QString help = QDir(folder).filePath(name);
        const QFileInfo helpFile(help);
        // A link to a guide that is gone (the program removed or moved) is
        // replaced; a guide of the folder's own is left as it is.
        if (!helpFile.exists() && QFileInfo::exists(installed)) {
            // exists() follows a link and is false for a dangling one, whose name is still taken;
            // it has to go before a new guide can be placed.
            if (helpFile.isSymLink())
                QFile::remove(help);
            placeInstalledFile(installed, help);
        }
    }
    return true;
}

QString installedGuidePath() {
    // cleanPath folds the "..": a program in /usr/bin gives /usr/share.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/" ZELV_PACKAGE_NAME "/help.txt"));
}
