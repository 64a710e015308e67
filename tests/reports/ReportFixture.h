// Runs for the chart and report tests, and the text of a PDF.
#pragma once

#include "core/results/RunRecord.h"

#include <QString>
#include <vector>

// A run that ended with a result, recorded at `at` (UTC, "2026-03-01T08:00:00").
RunRecord sampleRun(const QString& at, const QString& sample, float result, int method = 1);
RunRecord blankRun(const QString& at, const QString& tube, float average);
// The flow times given, their average, and nothing else of note.
RunRecord timedRun(const QString& at, int method, std::vector<float> times);

// The text pdftotext reads from the file; empty when it could not.
QString pdfText(const QString& path);
// The number of pages pdfinfo finds in the file; -1 when it could not.
int pdfPages(const QString& path);

// recorded_at's text as the chart's x value.
double xOf(const QString& at);
