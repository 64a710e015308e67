// The name of the language the user's environment asks for, as a locale
// name ("en_US.UTF-8", "zh_CN", "C", "en-US"); empty when it names none.
// LC_ALL, LC_MESSAGES and LANG come first, the first one set, on every
// platform; where none is set, Windows names the user's display language
// (SystemLanguage_win.cpp), while elsewhere there is nothing more to ask
// (SystemLanguage_unix.cpp).
#pragma once

#include <QString>

// The first of LC_ALL, LC_MESSAGES and LANG that is set; empty when none is.
inline QString environmentLanguageName() {
    // The order the C library follows for messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString systemLanguageName();
