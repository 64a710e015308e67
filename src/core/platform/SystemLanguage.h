// The name of the language the user's environment asks for, as a locale
// name ("en_US.UTF-8", "zh_CN", "C"); empty when it names none. One
// implementation per platform: SystemLanguage_unix.cpp reads LC_ALL,
// LC_MESSAGES and LANG, the first one set; SystemLanguage_win.cpp asks for
// the user's user-interface language.
#pragma once

#include <QString>

QString systemLanguageName();
