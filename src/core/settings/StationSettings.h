// StationSettings holds the station's settings: the measuring method, the port
// setting and the tube list. The station makes one and hands it to the parts
// that need it.
//
// Settings store. LoadSettings fills the three fields once at start-up,
// before any window exists; SaveSettings writes them back once at a normal
// exit. In between they live only in memory.
//
// - Profile (per user): QSettings(company, "ZELV"), group "Settings", the
//   integer "CheckMode" (measureMethod, 1 when absent or not a number, used
//   unchanged otherwise) and the text "PortSetting" (written, never read).
// - Port setting: "2,4800,N,8,1" when another copy of the program is running
//   (as the probe given with SetOtherCopyProbe tells), else "1,4800,N,8,1".
// - Tube list file "qdv2.sav" beside the executable, the records back to back
//   (see TubeList). Where this user may neither create files in the
//   executable's folder nor write a tube file already there (an installed
//   /usr/bin), it lives in the user's data folder instead, named like the
//   profile (~/.local/share/<company>/ZELV on Linux). The first load there
//   copies the file found beside the executable, byte for byte, if the data
//   folder has none yet; the old one is left as it is.
//   The file is replaced as a whole: the new contents go to a
//   new file that is then renamed over the old one, so a failure at any point
//   of the save (no access, a full disk, a crash) leaves the old file whole.
//   Failures are not reported; a missing or damaged file loads what it can.
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/settings/TubeList.h"

#include <QDateTime>
#include <optional>

#include <QString>
#include <QVariant>
#include <functional>

inline const QString kProfileCompany = QStringLiteral("樾川仪器有限公司");
inline const QString kProfileApplication = QStringLiteral("ZELV");
inline const QString kTubeFileName = QStringLiteral("qdv2.sav");

class StationSettings {
public:
    StationSettings();
    ~StationSettings();
    StationSettings(const StationSettings&) = delete;
    StationSettings& operator=(const StationSettings&) = delete;

    void loadSettings();
    void saveSettings();

    // Where the settings live; tests point them elsewhere. A tube file folder
    // set here is used as it is; without one the tube file lies in the
    // program's folder (the executable's) or else in the user's data folder.
    void setTubeFileFolder(const QString& folder) { m_tubeFileFolder = folder; }
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }
    void setUserDataFolder(const QString& folder) { m_userDataFolder = folder; }
    void setProfileCompany(const QString& company) { m_profileCompany = company; }
    void setInstanceName(const QString& name) { m_instanceName = name; }
    // How LoadSettings learns whether another copy of the program runs (the
    // windows' identity); without a probe this copy is the first.
    void setOtherCopyProbe(std::function<bool()> probe) { m_otherCopyRunning = std::move(probe); }
    QString tubeFilePath() const;
    // A tube file of its own instead of the one beside the executable.
    void setTubeFilePath(const QString& path) { m_tubeFilePath = path; }

    // When each tube's blank time was last measured on this station: a small
    // ledger beside the tube file ("qdv2-blank-times.ini"), whose format
    // stays as it is.
    std::optional<QDateTime> blankMeasured(const QString& tubeText) const;
    QString blankLedgerPath() const;
    void setBlankMeasured(const QString& tubeText, const QDateTime& when);
    QString profileCompany() const { return m_profileCompany; }
    QString instanceName() const { return m_instanceName; }
    // Any other profile key ("Group/Key"), read when asked; the keys above
    // are not written by these.
    QVariant profileValue(const QString& key, const QVariant& fallback = {}) const;
    void setProfileValue(const QString& key, const QVariant& value) const;

    TubeList tubes;
    int measureMethod = 1;
    // The validity checks' limits, from the profile's "Checks" group.
    CheckLimits checkLimits;
    QString m_portSetting = QStringLiteral("1,4800,N,8,1");
    // The folder the station was started to work in (from the desktop menu);
    // empty when it works in the folder it was started in.
    QString reportsFolder;

    // The user's own data folder for this program (a tube file that cannot
    // live beside the program, the stations' keys).
    QString userDataFolder() const;

private:
    QString tubeFileBesideProgram() const;

    QString m_tubeFileFolder;
    QString m_tubeFilePath;
    QString m_programFolder;
    QString m_userDataFolder;
    QString m_profileCompany = kProfileCompany;
    QString m_instanceName = QStringLiteral("New_QDV2_6");
    std::function<bool()> m_otherCopyRunning;
};

// Writes the tube list to `path` as SaveSettings does (replaced as a whole);
// false when it could not be written, the old file then stays whole.
bool saveTubeFile(const TubeList& tubes, const QString& path);
