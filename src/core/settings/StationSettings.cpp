#include "core/settings/StationSettings.h"

#include "core/platform/UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kCheckMode = QStringLiteral("CheckMode");
const QString kPortSetting = QStringLiteral("PortSetting");
} // namespace

StationSettings::StationSettings() = default;

StationSettings::~StationSettings() = default;

QString StationSettings::tubeFilePath() const {
    if (!m_tubeFilePath.isEmpty())
        return m_tubeFilePath;
    if (!m_tubeFileFolder.isEmpty())
        return QDir(m_tubeFileFolder).filePath(kTubeFileName);
    // A tube file this user may write stays beside the program even in a
    // folder where nobody may create files (a shared installation).
    const QString beside = tubeFileBesideProgram();
    const QFileInfo besideFile(beside);
    if (userFilesBesideProgram() && (QFileInfo(besideFile.path()).isWritable() ||
                                     (besideFile.exists() && besideFile.isWritable())))
        return beside;
    return QDir(userDataFolder()).filePath(kTubeFileName);
}

QString StationSettings::tubeFileBesideProgram() const {
    const QString folder =
        m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    return QDir(folder).filePath(kTubeFileName);
}

QString StationSettings::userDataFolder() const {
    if (!m_userDataFolder.isEmpty())
        return m_userDataFolder;
    // Named like the profile, so both are found under the company's name.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(m_profileCompany + QLatin1Char('/') + kProfileApplication);
}

void StationSettings::loadSettings() {
    // This copy does not listen yet, so only another copy can answer.
    m_portSetting = m_otherCopyRunning && m_otherCopyRunning() ? QStringLiteral("2,4800,N,8,1")
                                                               : QStringLiteral("1,4800,N,8,1");

    QSettings profile(m_profileCompany, kProfileApplication);
    profile.beginGroup(kSection);
    const QVariant checkMode = profile.value(kCheckMode);
    bool ok = false;
    const int method = checkMode.toInt(&ok);
    measureMethod = checkMode.isValid() && ok ? method : 1;
    profile.endGroup();
    checkLimits.load(profile);

    tubes.clear();
    const QString path = tubeFilePath();
    const QString beside = tubeFileBesideProgram();
    if (m_tubeFileFolder.isEmpty() && path != beside) {
        // The user's data folder takes over from the program's: a tube file
        // left there is copied once; the old one cannot be written anyway.
        QDir().mkpath(userDataFolder());
        if (!QFileInfo::exists(path) && QFileInfo::exists(beside) && QFile::copy(beside, path))
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A read that fails part-way keeps what was read.
    tubes = TubeList::fromBytes(file.readAll());
}

void StationSettings::saveSettings() {
    {
        QSettings profile(m_profileCompany, kProfileApplication);
        profile.beginGroup(kSection);
        profile.setValue(kPortSetting, m_portSetting);
        profile.setValue(kCheckMode, measureMethod);
        profile.endGroup();
        profile.sync();
    }

    // The records stay in memory: a second save writes the same file again.
    saveTubeFile(tubes, tubeFilePath());
}

bool saveTubeFile(const TubeList& tubes, const QString& path) {
    // Unbuffered, each write reports how much really reached the file: a
    // full disk shows as a short write followed by a failed one, and QSaveFile
    // itself would commit the shortened file as if nothing had happened.
    QSaveFile file(path);
    // Where the folder lets nobody create a file but the tube file itself is
    // writable (a shared installation), the file is overwritten in place
    // rather than not saved at all.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = tubes.toBytes();
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            file.cancelWriting();
            return false;
        }
        done += written;
    }
    return file.commit();
}

QVariant StationSettings::profileValue(const QString& key, const QVariant& fallback) const {
    return QSettings(m_profileCompany, kProfileApplication).value(key, fallback);
}

void StationSettings::setProfileValue(const QString& key, const QVariant& value) const {
    QSettings(m_profileCompany, kProfileApplication).setValue(key, value);
}

QString StationSettings::blankLedgerPath() const {
    return QFileInfo(tubeFilePath()).dir().filePath(QStringLiteral("qdv2-blank-times.ini"));
}

std::optional<QDateTime> StationSettings::blankMeasured(const QString& tubeText) const {
    QSettings ledger(blankLedgerPath(), QSettings::IniFormat);
    const QDateTime when = QDateTime::fromString(
        ledger.value(QStringLiteral("Measured/") + tubeText).toString(), Qt::ISODate);
    return when.isValid() ? std::optional<QDateTime>(when) : std::nullopt;
}

void StationSettings::setBlankMeasured(const QString& tubeText, const QDateTime& when) {
    QSettings ledger(blankLedgerPath(), QSettings::IniFormat);
    ledger.setValue(QStringLiteral("Measured/") + tubeText, when.toUTC().toString(Qt::ISODate));
}
