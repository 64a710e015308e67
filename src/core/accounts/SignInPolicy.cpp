/*
 * Reads the lockout limits from the station's profile, each key on its own, so a bad value in one
 * leaves the other as configured.
 */
#include "core/accounts/SignInPolicy.h"

#include "core/settings/StationSettings.h"

namespace {
// " 8 " gives 8; a missing key, "0", "-3", "2.5" or a number too large for int gives the fallback.
int positive(const StationSettings& settings, const QString& key, int fallback) {
    bool number = false;
    const int value = settings.profileValue(key).toString().trimmed().toInt(&number);
    return number && value > 0 ? value : fallback;
}
} // namespace

SignInPolicy SignInPolicy::fromProfile(const StationSettings& settings) {
    SignInPolicy policy;
    policy.maxFailures =
        positive(settings, QStringLiteral("Security/MaxFailedSignIns"), kDefaultMaxFailures);
    policy.lockMinutes =
        positive(settings, QStringLiteral("Security/LockMinutes"), kDefaultLockMinutes);
    return policy;
}
