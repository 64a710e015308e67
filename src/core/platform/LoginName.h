// The login name of the account the program runs under. One implementation
// per platform: LoginName_unix.cpp, LoginName_win.cpp.
#pragma once

#include <QString>

QString loginName();
