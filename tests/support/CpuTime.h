// The CPU time this test process has used so far, user and system together,
// in milliseconds: over a waited interval it tells a thread that spins from
// one that waits.
#pragma once

#include <sys/resource.h>

inline double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
