// The folder the station works in when it is started from the desktop menu.
//
// The station writes its reports, the results store and its outbox into the
// folder it works in, and reads the operator's guide "help.txt" (in English
// "help_en.txt") from there. A
// menu starts programs wherever the session likes (often the home folder), so
// started from the desktop entry ("zelv --from-desktop") the station works in
// its reports folder instead: the profile key "Station/ReportsFolder", by
// default "QDV2报告" in the home folder, on Windows in Documents (a relative
// name is taken from that folder). The folder is made when missing, and the guides an installed
// program ships are linked into it (copied where the folder takes no links)
// while it holds none of its own. Started any other way, the station works in
// the folder it was started in.
#pragma once

#include <QString>

class StationSettings;

inline const QString kReportsFolderKey = QStringLiteral("Station/ReportsFolder");
inline const QString kDefaultReportsFolder = QStringLiteral("QDV2报告");
// The operator's guide, and its English version, beside it wherever it lies.
inline const QString kGuideFile = QStringLiteral("help.txt");
inline const QString kEnglishGuideFile = QStringLiteral("help_en.txt");

// The reports folder the profile names, else the default; an absolute path.
QString reportsFolderSetting(const StationSettings& app);

// Makes the reports folder, works in it from now on and notes it in
// app.reportsFolder; the guides are placed there as said above. When it cannot be made or entered a
// box says so and the station works on in the current folder (false).
bool enterReportsFolder(StationSettings& app, const QString& installedGuide);

// Where an installed program's guide lies: share/<package>/help.txt beside
// the program's bin folder (the English one, help_en.txt, beside it).
QString installedGuidePath();
