/*
 * The pinned value is read before the write, so on a first connection `pinned` stays empty and
 * holds() is true.
 */
#include "core/results/TrustRoot.h"

#include "core/settings/StationSettings.h"

TrustRootCheck checkTrustRoot(const StationSettings& settings, const QString& fingerprint) {
    TrustRootCheck check;
    check.pinned = settings.profileValue(kTrustRootKey).toString().trimmed();
    check.seen = fingerprint;
    // An empty fingerprint is not pinned, which leaves the place free for a later one.
    if (check.pinned.isEmpty() && !fingerprint.isEmpty())
        settings.setProfileValue(kTrustRootKey, fingerprint);
    return check;
}
