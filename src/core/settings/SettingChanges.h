// The changes of what results depend on, as events of the results store's
// history (ChainEvent): who, when, which setting, its old and new value.
// A setting is named by its profile key ("Checks/BlankAgeHours").
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/results/ChainEvent.h"
#include "core/settings/TubeList.h"

#include <vector>

// One changed setting, by `userName` (with the full name, where known).
ChainEvent settingChange(const QString& key, const QString& oldValue, const QString& newValue,
                         const QString& userName, const QString& fullName);

// Every limit and the control-sample list that differ between the two, one
// event each (the control samples as one list).
std::vector<ChainEvent> limitChanges(const CheckLimits& before, const CheckLimits& after,
                                     const QString& userName, const QString& fullName);

// One event for each tube of `before` that `after` no longer holds, with the
// blank time it had.
std::vector<ChainEvent> tubeDeletions(const TubeList& before, const TubeList& after,
                                      const QString& userName, const QString& fullName);
