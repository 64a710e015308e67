// How many wrong passwords in a row lock an account, and for how long: the
// profile's "Security" group, keys "MaxFailedSignIns" (5) and "LockMinutes"
// (15). A value that is not a whole number above zero takes the default.
#pragma once

class StationSettings;

struct SignInPolicy {
    static constexpr int kDefaultMaxFailures = 5;
    static constexpr int kDefaultLockMinutes = 15;

    int maxFailures = kDefaultMaxFailures;
    int lockMinutes = kDefaultLockMinutes;

    static SignInPolicy fromProfile(const StationSettings& settings);
};
