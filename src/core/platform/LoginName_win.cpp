/*
 * Asks Windows for the account name, else takes the USERNAME variable.
 */
#include "core/platform/LoginName.h"

#include <iterator>
#include <windows.h>

QString loginName() {
    wchar_t name[256 + 1];
    DWORD size = DWORD(std::size(name));
    // The returned size counts the terminating null.
    if (GetUserNameW(name, &size) && size > 0)
        return QString::fromWCharArray(name, int(size) - 1);
    return qEnvironmentVariable("USERNAME");
}
