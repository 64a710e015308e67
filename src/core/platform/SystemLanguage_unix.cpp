#include "core/platform/SystemLanguage.h"

QString systemLanguageName() {
    // The order the C library follows for messages: the first one set wins.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}
