/*
 * Turns stored runs into the data of three charts: blank times by tube, one product's results with
 * control limits, and flow-time spreads against the repeatability limit. Each builder leaves out
 * runs that did not end in a result, have an unreadable time or were corrected by another row, and
 * sorts the rest by time. result() then takes centre and sigma from a baseline and has
 * westernElectricRules() judge the values. Flagged entries refer to points by index, so sorting
 * has to be finished before they are made.
 */
#include "reports/ChartData.h"

#include "core/results/RunChecks.h"
#include "reports/ReportTexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Runs that a later row corrects.
QSet<QString> correctedRuns(const std::vector<RunRecord>& runs) {
    // Looks at each row whatever its mode or ending, so a corrected run is dropped even when the
    // row correcting it is not charted itself.
    QSet<QString> corrected;
    for (const RunRecord& run : runs)
        if (!run.corrects.isEmpty())
            corrected.insert(run.corrects);
    return corrected;
}

// False for a missing value as well as for NaN and infinity.
bool finite(const std::optional<float>& value) {
    return value && std::isfinite(*value);
}

// Stable, so runs recorded at the same moment keep their row order.
void sortByTime(std::vector<ChartPoint>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
}

// The day in this machine's time zone: 23:30 UTC falls on the next day at UTC+8. Rounding to whole
// milliseconds undoes the division in chartTime().
QDate localDate(double x) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(x * 1000.0))).toLocalTime().date();
}

// Marks every index of [first, first + length) that `counts` with `rule`.
void markWindow(std::vector<std::vector<int>>& rules, std::size_t first, std::size_t length,
                const std::vector<int>& side, int wanted, int rule) {
    for (std::size_t i = first; i < first + length; ++i)
        if (side[i] == wanted) {
            // Windows overlap, so a point may be met several times; the rule is noted once.
            auto& r = rules[i];
            if (std::find(r.begin(), r.end(), rule) == r.end())
                r.push_back(rule);
        }
}

// Rule `rule`: at least `needed` of `window` successive points lie beyond
// `zone` σ on one side.
void applyZoneRule(const std::vector<double>& z, double zone, std::size_t window,
                   std::size_t needed, int rule, std::vector<std::vector<int>>& rules) {
    std::vector<int> side(z.size());
    // A point exactly on the zone's edge counts for neither side, and with zone 0 neither does one
    // on the centre.
    for (std::size_t i = 0; i < z.size(); ++i)
        side[i] = z[i] > zone ? 1 : z[i] < -zone ? -1 : 0;
    // With fewer points than the window there is no pass at all. Adding on the left also keeps the
    // unsigned size from wrapping below zero.
    for (std::size_t first = 0; first + window <= z.size(); ++first)
        for (int wanted : {1, -1}) {
            const auto n =
                std::size_t(std::count(side.begin() + std::ptrdiff_t(first),
                                       side.begin() + std::ptrdiff_t(first + window), wanted));
            // For 2 of 3 beyond 2σ, the values 2.1, 0.5 and 2.3 have sides 1, 0 and 1. The count
            // is 2, so the first and third are marked and the middle one is not.
            if (n >= needed)
                markWindow(rules, first, window, side, wanted, rule);
        }
}

} // namespace

std::optional<ChartKind> chartKindFromName(const QString& name) {
    if (name == QLatin1String("blank"))
        return ChartKind::Blank;
    if (name == QLatin1String("result"))
        return ChartKind::Result;
    if (name == QLatin1String("spread"))
        return ChartKind::Spread;
    return std::nullopt;
}

// Seconds since 1970, with milliseconds as the fraction. A text without a zone is read as local
// time.
std::optional<double> chartTime(const QString& recordedAt) {
    QDateTime time = QDateTime::fromString(recordedAt, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(recordedAt, Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// Reference series, such as the limit in spread(), are not counted.
int ChartData::pointCount() const {
    int n = 0;
    for (const ChartSeries& s : series)
        if (!s.reference)
            n += int(s.points.size());
    return n;
}

QString ChartData::summary() const {
    const int points = pointCount();
    // Tested before the plain Result case below, which is left with the charts whose baseline was
    // too short for limits.
    if (kind == ChartKind::Result && control)
        return QCoreApplication::translate("ChartData", "%n 个点，%1 个点违反判异规则", nullptr,
                                           points)
            .arg(flagged.size());
    if (kind == ChartKind::Result)
        return QCoreApplication::translate("ChartData", "%n 个点，基准点不足两个，未算控制限",
                                           nullptr, points);
    if (kind == ChartKind::Spread)
        return QCoreApplication::translate("ChartData", "%n 个点，%1 个点超出重复性限", nullptr,
                                           points)
            .arg(flagged.size());
    return QCoreApplication::translate("ChartData", "%n 个点", nullptr, points);
}

// Entry i of the answer lists the rules that values[i] breaks, in ascending order, and is empty
// when it breaks none.
std::vector<std::vector<int>> westernElectricRules(const std::vector<double>& values, double centre,
                                                   double sigma) {
    std::vector<std::vector<int>> rules(values.size());
    // Written as a negation so that NaN is caught along with zero and negative values. No point is
    // flagged then.
    if (!(sigma > 0) || !std::isfinite(sigma))
        return rules;
    std::vector<double> z(values.size());
    // With centre 100 and sigma 2, a value of 106.5 becomes 3.25 and breaks rule 1.
    for (std::size_t i = 0; i < values.size(); ++i)
        z[i] = (values[i] - centre) / sigma;
    // The arguments are zone, window, points needed and rule number: one point beyond 3σ, two of
    // three beyond 2σ, four of five beyond 1σ, and eight in a row on one side of the centre.
    applyZoneRule(z, 3.0, 1, 1, 1, rules);
    applyZoneRule(z, 2.0, 3, 2, 2, rules);
    applyZoneRule(z, 1.0, 5, 4, 3, rules);
    applyZoneRule(z, 0.0, 8, 8, 4, rules);
    for (auto& r : rules)
        std::sort(r.begin(), r.end());
    return rules;
}

ChartData ChartData::blank(const std::vector<RunRecord>& runs) {
    ChartData chart;
    chart.kind = ChartKind::Blank;
    chart.title = QCoreApplication::translate("ChartData", "各粘度管空白时间");
    chart.yLabel = QCoreApplication::translate("ChartData", "空白时间 (s)");
    const QSet<QString> corrected = correctedRuns(runs);
    // A sorted map, so the tubes' series come in the same order whatever the order of the runs.
    std::map<QString, std::vector<ChartPoint>> byTube;
    for (const RunRecord& run : runs) {
        if (run.mode != QLatin1String("blank") || run.endReason != RunRecord::kEndResult ||
            !finite(run.average) || corrected.contains(run.runId))
            continue;
        const std::optional<double> x = chartTime(run.recordedAt);
        if (x)
            byTube[run.tube].push_back({*x, double(*run.average), run.runId});
    }
    for (auto& [tube, points] : byTube) {
        sortByTime(points);
        chart.series.push_back({QCoreApplication::translate("ChartData", "粘度管 %1").arg(tube),
                                ChartSeries::Style::LineAndPoints, std::move(points)});
    }
    return chart;
}

// A prefix, when given, takes precedence over the sample number: "AB" selects AB, AB1 and so on,
// and the title shows AB*.
ChartData ChartData::result(const std::vector<RunRecord>& runs, const ResultChartOptions& options) {
    ChartData chart;
    chart.kind = ChartKind::Result;
    const QString product =
        options.prefix.isEmpty() ? options.sample : options.prefix + QLatin1Char('*');
    chart.title = QCoreApplication::translate("ChartData", "样品 %1 结果控制图").arg(product);
    const QSet<QString> corrected = correctedRuns(runs);
    ChartSeries values{
        QCoreApplication::translate("ChartData", "结果"), ChartSeries::Style::LineAndPoints, {}};
    // Taken from the first charted run in row order, not in time order, and used for the axis
    // label alone. It stays -1 when no run qualifies.
    int method = -1;
    for (const RunRecord& run : runs) {
        const bool chosen = options.prefix.isEmpty() ? run.sample == options.sample
                                                     : run.sample.startsWith(options.prefix);
        if (!chosen || run.mode != QLatin1String("sample") ||
            run.endReason != RunRecord::kEndResult || !finite(run.result) ||
            corrected.contains(run.runId))
            continue;
        const std::optional<double> x = chartTime(run.recordedAt);
        if (!x)
            continue;
        values.points.push_back({*x, double(*run.result), run.runId});
        if (method < 0)
            method = run.method;
    }
    sortByTime(values.points);
    chart.yLabel = resultName(method);

    // The baseline: the points of the chosen period, else the first ones.
    std::vector<double> baseline;
    ControlLimits control;
    // One bound is enough, and both days are included. A chosen period replaces the default count
    // of first points altogether.
    const bool byDate = options.baselineFrom || options.baselineTo;
    for (const ChartPoint& p : values.points) {
        bool in = false;
        if (byDate) {
            const QDate day = localDate(p.x);
            in = (!options.baselineFrom || day >= *options.baselineFrom) &&
                 (!options.baselineTo || day <= *options.baselineTo);
        } else {
            in = baseline.size() < std::size_t(kDefaultBaseline);
        }
        if (!in)
            continue;
        if (baseline.empty())
            control.baselineFrom = p.x;
        // Overwritten by each baseline point; as the points are in time order, the last one leaves
        // the end of the period.
        control.baselineTo = p.x;
        baseline.push_back(p.y);
    }
    // `values` is emptied by the move, so the points are read from chart.series[0] below.
    chart.series.push_back(std::move(values));
    // The points are still shown, but without control, limits or flags, and summary() says so.
    if (baseline.size() < 2)
        return chart; // no spread to judge by
    double sum = 0;
    for (double v : baseline)
        sum += v;
    control.centre = sum / double(baseline.size());
    double squares = 0;
    for (double v : baseline)
        squares += (v - control.centre) * (v - control.centre);
    // Divided by n - 1, as for a sample: 10, 12 and 14 have centre 12 and squares 8, so sigma is 2
    // and the 3σ limits are 6 and 18. Equal values give sigma 0: the limits fall on the centre
    // line and nothing is flagged.
    control.sigma = std::sqrt(squares / double(baseline.size() - 1));
    control.baselinePoints = int(baseline.size());
    chart.control = control;

    using Role = ChartLimit::Role;
    chart.limits = {
        {QCoreApplication::translate("ChartData", "中心线"), control.centre, Role::Centre},
        {QStringLiteral("+2σ"), control.centre + 2 * control.sigma, Role::Warning},
        {QStringLiteral("-2σ"), control.centre - 2 * control.sigma, Role::Warning},
        {QStringLiteral("+3σ"), control.centre + 3 * control.sigma, Role::Control},
        {QStringLiteral("-3σ"), control.centre - 3 * control.sigma, Role::Control}};

    // The rules judge all the points, not just the baseline, and index i here is the point's index
    // in the series.
    std::vector<double> ys;
    ys.reserve(chart.series[0].points.size());
    for (const ChartPoint& p : chart.series[0].points)
        ys.push_back(p.y);
    const auto rules = westernElectricRules(ys, control.centre, control.sigma);
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (!rules[i].empty())
            chart.flagged.push_back({0, int(i), rules[i]});
    return chart;
}

// Takes sample and blank runs alike, each measured against the limit of its own method, so the
// limit line may step from run to run.
ChartData ChartData::spread(const std::vector<RunRecord>& runs, const CheckLimits& limits) {
    ChartData chart;
    chart.kind = ChartKind::Spread;
    chart.title = QCoreApplication::translate("ChartData", "流出时间重复性");
    chart.yLabel = QCoreApplication::translate("ChartData", "最大偏差 |t − 平均| (s)");
    const QSet<QString> corrected = correctedRuns(runs);
    ChartSeries spreads{
        QCoreApplication::translate("ChartData", "流出时间偏差"), ChartSeries::Style::Points, {}};
    ChartSeries limit{
        QCoreApplication::translate("ChartData", "重复性限"), ChartSeries::Style::Step, {}, true};
    // Keeps a run's limit beside its point through the sort, so that both series match index by
    // index.
    struct Entry {
        ChartPoint spread;
        double limit;
    };
    std::vector<Entry> entries;
    for (const RunRecord& run : runs) {
        if (run.endReason != RunRecord::kEndResult || run.times.empty() ||
            corrected.contains(run.runId))
            continue;
        const std::optional<double> x = chartTime(run.recordedAt);
        if (!x)
            continue;
        // The same figure the repeatability check judges.
        const double largest = flowTimeSpread(run.times);
        entries.push_back({{*x, largest, run.runId}, limits.forMethod(run.method).repeatability});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.spread.x < b.spread.x; });
    // With a limit of 0.20 s, a spread of 0.204 rounds to 0.20 and is within it, while 0.206
    // rounds to 0.21 and is flagged. The 1e-9 keeps binary rounding from putting an equal value
    // above the limit. These flags carry no rule numbers.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        spreads.points.push_back(e.spread);
        limit.points.push_back({e.spread.x, e.limit, e.spread.runId});
        // Judged in hundredths of a second, as the check and the report do.
        if (std::round(e.spread.y * 100.0) / 100.0 > e.limit + 1e-9)
            chart.flagged.push_back({0, int(i), {}});
    }
    // The spreads go in first, because the flagged entries name series 0.
    chart.series.push_back(std::move(spreads));
    chart.series.push_back(std::move(limit));
    return chart;
}
