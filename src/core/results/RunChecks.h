// The validity checks of a finished run, from its record and the lab's
// limits (see core/checks/CheckLimits.h for what each check holds).
#pragma once

#include "core/checks/CheckLimits.h"

#include <QDateTime>
#include <optional>
#include <vector>

struct RunRecord;

// The largest |t − mean| of a run's timed flow times (0 for none): what the
// repeatability check judges. Not finite when a flow time is not.
double flowTimeSpread(const std::vector<float>& times);

// The checks of a run that ended with a result. `blankMeasured` is when the
// tube's blank time was last measured on this station (none: never).
std::vector<RunCheck> checkRun(const RunRecord& run, const CheckLimits& limits,
                               const std::optional<QDateTime>& blankMeasured, const QDateTime& now);

