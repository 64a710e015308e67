// Every run a results store holds, in recording order, for the tests that
// look at what a program recorded. A store that cannot be opened is a
// failure of the test, and gives no runs.
#pragma once

#include "core/results/ResultsStore.h"

#include <gtest/gtest.h>
#include <vector>

inline std::vector<RunRecord> storedRuns(const QString& storePath) {
    std::vector<RunRecord> runs;
    ResultsStore store;
    QString error;
    const std::optional<StoreLocation> location = StoreLocation::parse(storePath, &error);
    if (!location || !store.open(*location, &error)) {
        ADD_FAILURE() << "cannot open " << storePath.toStdString() << ": " << error.toStdString();
        return runs;
    }
    store.select(
        {},
        [&](const RunRecord& r) {
            runs.push_back(r);
            return true;
        },
        &error);
    return runs;
}
