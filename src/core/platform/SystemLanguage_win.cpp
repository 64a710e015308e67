#include "core/platform/SystemLanguage.h"

#include <iterator>
#include <windows.h>

QString systemLanguageName() {
    // A variable set on purpose (a terminal's, a test's) wins, as elsewhere.
    if (const QString named = environmentLanguageName(); !named.isEmpty())
        return named;
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    const LANGID language = GetUserDefaultUILanguage();
    if (LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, int(std::size(name)), 0) > 0)
        return QString::fromWCharArray(name); // "en-US"
    return {};
}
