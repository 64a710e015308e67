/*
 * Judges one finished run against its method's limits and gives one RunCheck per rule that
 * applies, in a fixed order: repeatability, relative viscosity, blank age, control. checkRun()
 * works only from its arguments, the current time included, and keeps no state. Flow times are
 * checked in every mode, the rest only for samples. A missing value fails its check and is left
 * empty, so a run cannot pass for lack of data.
 */
#include "core/results/RunChecks.h"

#include "core/results/RunRecord.h"

#include <cmath>
#include <limits>

namespace {
// Values are kept to six decimals, so they read back from any store the same.
double rounded(double value) {
    return std::round(value * 1e6) / 1e6;
}

// Half-open, as checkRun() compares: the lower bound belongs to the range, the upper does not. A
// bound not set prints as infinity.
QString rangeText(const MethodLimits& m) {
    return QStringLiteral("[%1, %2)")
        .arg(m.minRelative ? QString::number(*m.minRelative) : QStringLiteral("-inf"),
             m.maxRelative ? QString::number(*m.maxRelative) : QStringLiteral("inf"));
}
} // namespace

// The largest distance of one time from the mean, not the longest less the shortest: 100, 100 and
// 103 have the mean 101 and give 2. NaN when a time is not finite, which the caller must test for.
double flowTimeSpread(const std::vector<float>& times) {
    if (times.empty())
        return 0;
    double sum = 0;
    for (float t : times) {
        if (!std::isfinite(t))
            return std::numeric_limits<double>::quiet_NaN();
        sum += t;
    }
    const double mean = sum / double(times.size());
    double spread = 0;
    for (float t : times)
        spread = std::max(spread, std::fabs(double(t) - mean));
    return spread;
}

std::vector<RunCheck> checkRun(const RunRecord& run, const CheckLimits& limits,
                               const std::optional<QDateTime>& blankMeasured, const QDateTime& now) {
    std::vector<RunCheck> checks;
    const MethodLimits& m = limits.forMethod(run.method);
    const bool sample = run.mode == QLatin1String("sample");

    if (!run.times.empty()) {
        const QString limit = QString::number(m.repeatability);
        const double spread = flowTimeSpread(run.times);
        if (std::isfinite(spread)) {
            // Compared in hundredths of a second, as the flow times are printed.
            const double shown = std::round(spread * 100.0) / 100.0;
            // With a limit of 0.2, a spread of 0.204 counts as 0.20 and passes, though 0.204 is
            // what the check keeps. The 1e-9 absorbs binary rounding at the limit itself.
            checks.push_back({QStringLiteral("repeatability"), shown <= m.repeatability + 1e-9,
                              rounded(spread), limit});
        } else {
            // A flow time that is not a number repeats nothing.
            checks.push_back({QStringLiteral("repeatability"), false, std::nullopt, limit});
        }
    }
    if (sample && (m.minRelative || m.maxRelative)) {
        const std::optional<double> eta =
            run.relativeViscosity ? std::optional<double>(rounded(*run.relativeViscosity)) : std::nullopt;
        const bool ok = eta && (!m.minRelative || *eta >= *m.minRelative) &&
                        (!m.maxRelative || *eta < *m.maxRelative);
        checks.push_back({QStringLiteral("relative_viscosity"), ok, eta, rangeText(m)});
    }
    // Without a blank there is no age, and the check fails.
    if (sample) {
        std::optional<double> hours;
        if (blankMeasured)
            hours = rounded(double(blankMeasured->secsTo(now)) / 3600.0);
        checks.push_back({QStringLiteral("blank_age"), hours && *hours <= limits.blankAgeHours, hours,
                          QString::number(limits.blankAgeHours)});
    }
    if (sample) {
        for (const ControlSample& c : limits.controls) {
            bool sameNumber = false;
            const qlonglong number = c.sample.toLongLong(&sameNumber);
            const bool matches = c.sample == run.sample ||
                                 (sameNumber && run.sample.toLongLong() == number && !run.sample.isEmpty());
            if (!matches)
                continue;
            const std::optional<double> result =
                run.result ? std::optional<double>(rounded(*run.result)) : std::nullopt;
            // Both ends pass here: 1.5±0.1 accepts 1.6.
            const bool ok = result && std::fabs(*result - c.certified) <= c.tolerance + 1e-9;
            checks.push_back({QStringLiteral("control"), ok, result,
                              QStringLiteral("%1±%2").arg(QString::number(c.certified),
                                                          QString::number(c.tolerance))});
            // The first matching control decides; later entries for the same sample are not looked
            // at.
            break;
        }
    }
    return checks;
}

