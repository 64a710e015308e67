// Where a user's own files go on this platform. One implementation per
// platform: UserFolders_unix.cpp, UserFolders_win.cpp.
#pragma once

#include <QString>

// The folder the reports folder is named under when started from the
// desktop menu: the home folder on Linux, Documents on Windows.
QString documentsFolder();

// Whether a tube file may live beside the program when its folder is
// writable (a copy unpacked into a folder of one's own on Linux). On Windows
// the program folder is the installation's, which an update replaces and an
// uninstall removes: the tube file always lives in the user's data folder.
bool userFilesBesideProgram();

// Puts the installed file `installed` at `at`: a symbolic link on Linux, so
// the guide stays the installed one (a copy where the folder takes no
// links); a copy on Windows, where a "link" is a shell shortcut that a text
// viewer cannot read.
bool placeInstalledFile(const QString& installed, const QString& at);
