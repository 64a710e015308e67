// Reading old report files (the daily files and 空白.txt, code page 936) back
// into run records, so a lab's history before the results store joins it.
//
// Every block becomes one run marked as imported. Its run id is derived from
// the block's bytes (and which repetition of identical bytes in the file it
// is), so importing a file again, or a daily file that has grown since, adds
// only the blocks not yet in the store.
#pragma once

#include "core/results/RunRecord.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct ImportedReport {
    std::vector<RunRecord> runs;
    // Blocks that could not be read, each as "line N: what is wrong".
    QStringList skipped;
};

// The runs in `bytes`, the contents of the report file at `path` (the path is
// recorded as each run's report file).
ImportedReport importReport(const QByteArray& bytes, const QString& path);
