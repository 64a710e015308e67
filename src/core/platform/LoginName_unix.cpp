/*
 * Looks up the effective user's account entry, else takes the USER variable.
 */
#include "core/platform/LoginName.h"

#include <pwd.h>
#include <unistd.h>

QString loginName() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}
