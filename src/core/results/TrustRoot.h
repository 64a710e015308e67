// The store's trust root as each station remembers it: the first admin's key
// fingerprint (keyFingerprint()), written into the station's profile the
// first time the station connects to a store that has one. A store whose
// root differs later had its accounts made anew: someone replaced the
// history whole, with accounts of their own. The pinned value is left as it
// was, so every start warns until someone looks into it and clears the key.
#pragma once

#include <QString>

class StationSettings;

inline const QString kTrustRootKey = QStringLiteral("Results/TrustRoot");

struct TrustRootCheck {
    QString pinned; // what the profile held before; empty when nothing
    QString seen;   // the store's root now
    bool holds() const { return pinned.isEmpty() || pinned == seen; }
};

// Compares the store's root (`fingerprint`, empty when it has none) with the
// profile's, and pins it when the profile holds none.
TrustRootCheck checkTrustRoot(const StationSettings& settings, const QString& fingerprint);
