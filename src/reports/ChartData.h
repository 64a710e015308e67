// What a chart shows, as plain numbers: the series, the limit lines and the
// points that break a rule, built from the runs of the results store. No
// widget lives here, so the windows, zelv-results and the tests share one
// reading of the runs.
//
// x values are seconds since 1970 (UTC), as QCustomPlot's date axis wants
// them; y values are in the unit of the chart (s, dl/g or mL/g).
//
// Runs that a later row corrects are left out: the correction stands for them.
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/results/RunRecord.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

enum class ChartKind { Blank, Result, Spread };

std::optional<ChartKind> chartKindFromName(const QString& name);

struct ChartPoint {
    double x = 0; // recorded_at, s since 1970 UTC
    double y = 0;
    QString runId;

    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    enum class Style { LineAndPoints, Points, Step };
    QString name;
    Style style = Style::LineAndPoints;
    std::vector<ChartPoint> points;
    // A line drawn for reference (the spread chart's repeatability limit),
    // not runs: its points are not counted as the chart's points.
    bool reference = false;
};

// A horizontal line across the chart (centre line, control limits).
struct ChartLimit {
    QString name;
    double value = 0;
    enum class Role { Centre, Warning, Control, Sigma } role = Role::Centre;
};

// A point of series `series` that breaks a rule: for the result chart the
// Western Electric rules (1..4) it breaks, for the spread chart none (it lies
// over its repeatability limit).
struct FlaggedPoint {
    int series = 0;
    int index = 0;
    std::vector<int> rules;

    bool operator==(const FlaggedPoint&) const = default;
};

// The control statistics of a result chart, from its baseline period.
struct ControlLimits {
    double centre = 0;
    double sigma = 0;
    int baselinePoints = 0;
    double baselineFrom = 0; // x of the first and last baseline point
    double baselineTo = 0;
};

struct ResultChartOptions {
    QString sample;                    // the runs of this sample number ...
    QString prefix;                    // ... or of every sample number starting with this
    std::optional<QDate> baselineFrom; // local dates, both included; without
    std::optional<QDate> baselineTo;   // either, the first kDefaultBaseline points
};

struct ChartData {
    static constexpr int kDefaultBaseline = 20;

    ChartKind kind = ChartKind::Blank;
    QString title;
    QString yLabel;
    std::vector<ChartSeries> series;
    std::vector<ChartLimit> limits;
    std::vector<FlaggedPoint> flagged;
    std::optional<ControlLimits> control; // result chart with at least two baseline points

    // Blank time per tube: one series per tube (in tube order), each point a
    // blank run's average flow time.
    static ChartData blank(const std::vector<RunRecord>& runs);
    // A product's result over time, with its centre line, ±2σ and ±3σ from
    // the baseline, and the points that break the Western Electric rules.
    static ChartData result(const std::vector<RunRecord>& runs, const ResultChartOptions& options);
    // Each run's flow-time spread (the largest |t − mean| of its timed flow
    // times) beside its method's repeatability limit; runs over it are flagged.
    static ChartData spread(const std::vector<RunRecord>& runs, const CheckLimits& limits);

    // The runs the chart shows: the points of every series but the
    // reference lines.
    int pointCount() const;
    // The operator's one line under the chart: how many runs, and how many
    // of them are flagged and why.
    QString summary() const;
};

// The Western Electric rules broken at each point of `values`, judged
// against `centre` and `sigma`:
//   1  the point lies beyond 3σ;
//   2  it is one of 2 (or 3) of 3 successive points beyond 2σ on one side;
//   3  it is one of 4 (or 5) of 5 successive points beyond 1σ on one side;
//   4  it is one of 8 successive points on one side of the centre.
// Every point that makes up a pattern is marked, not only the last one, so
// the operator sees where a shift began. "Beyond" is strict: a point on a
// limit or on the centre line does not count.
std::vector<std::vector<int>> westernElectricRules(const std::vector<double>& values, double centre,
                                                   double sigma);

// recorded_at as seconds since 1970, or nothing for a time that does not read.
std::optional<double> chartTime(const QString& recordedAt);
