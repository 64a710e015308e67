// What each chart holds, from a small set of runs: the blank time per tube,
// a product's results with limits from its baseline and the Western Electric
// rules each point breaks, and each run's spread against its limit.
#include "reports/ChartData.h"
#include "ReportFixture.h"

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Both numbers are padded to two digits, so day(5, 10) gives 2026-03-05T10:00:00. Noon is the
// default hour; n must stay within 1 to 31.
QString day(int n, int hour = 12) {
    return QStringLiteral("2026-03-%1T%2:00:00")
        .arg(n, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'));
}

// Drops times and run ids, for tests in which the values and their order are enough.
std::vector<double> ys(const ChartSeries& series) {
    std::vector<double> values;
    for (const ChartPoint& p : series.points)
        values.push_back(p.y);
    return values;
}

TEST(ChartData, BlankTimePerTubeFromBlankRunsWithAResult) {
    std::vector<RunRecord> runs;
    runs.push_back(blankRun(day(3), QStringLiteral("012"), 96.5f));
    runs.push_back(blankRun(day(2), QStringLiteral("008"), 95.25f)); // recorded out of order
    runs.push_back(blankRun(day(1), QStringLiteral("008"), 95.0f));
    runs.push_back(sampleRun(day(1, 9), QStringLiteral("00000012"), 0.8f)); // not a blank
    // This run ended early and has no average, so there is no value to plot and 94.0 must not
    // appear.
    RunRecord stopped = blankRun(day(4), QStringLiteral("008"), 94.0f);
    stopped.endReason = RunRecord::kEndStopped;
    stopped.average.reset();
    runs.push_back(stopped);
    // The run is copied into the list, but the local keeps the same runId, which the correction
    // below refers to.
    RunRecord wrong = blankRun(day(5), QStringLiteral("008"), 120.0f);
    runs.push_back(wrong);
    RunRecord corrected = blankRun(day(5, 10), QStringLiteral("008"), 95.5f);
    corrected.corrects = wrong.runId; // the wrong one drops out
    runs.push_back(corrected);

    const ChartData chart = ChartData::blank(runs);
    ASSERT_EQ(chart.series.size(), 2u);
    EXPECT_EQ(chart.series[0].name, QStringLiteral("粘度管 008"));
    EXPECT_EQ(chart.series[1].name, QStringLiteral("粘度管 012"));
    // Points are expected by time, not by position in the list: day 1 is runs[2] and day 2 is
    // runs[1]. Day 4 has no average and the 120.0 of day 5 was corrected, so 95.5 comes third.
    // Each point also carries the id of its run.
    const std::vector<ChartPoint> tube8 = {{xOf(day(1)), 95.0, runs[2].runId},
                                           {xOf(day(2)), 95.25, runs[1].runId},
                                           {xOf(day(5, 10)), 95.5, corrected.runId}};
    EXPECT_EQ(chart.series[0].points, tube8);
    ASSERT_EQ(chart.series[1].points.size(), 1u);
    EXPECT_EQ(chart.series[1].points[0].y, 96.5);
    EXPECT_TRUE(chart.limits.empty());
    EXPECT_TRUE(chart.flagged.empty());
}

TEST(ChartData, ResultBySampleOrPrefix) {
    std::vector<RunRecord> runs = {sampleRun(day(1), QStringLiteral("A001"), 0.80f),
                                   sampleRun(day(2), QStringLiteral("A002"), 0.81f),
                                   sampleRun(day(3), QStringLiteral("B001"), 0.90f),
                                   sampleRun(day(4), QStringLiteral("A001"), 0.82f)};
    // A sample number that matches is not enough: without a result the run gives no point, so 0.5
    // must be absent from both selections below.
    RunRecord noResult = sampleRun(day(5), QStringLiteral("A001"), 0.5f);
    noResult.endReason = RunRecord::kEndFault;
    noResult.result.reset();
    runs.push_back(noResult);

    // The query holds an exact sample number, a prefix, and the first and last day of the
    // baseline; an empty field sets no condition. A001 alone picks days 1 and 4, while the prefix
    // A0 adds A002 from day 2 and still leaves B001 out.
    const ChartData one = ChartData::result(runs, {QStringLiteral("A001"), {}, {}, {}});
    ASSERT_EQ(one.series.size(), 1u);
    // Results are stored as float, and double(0.80f) differs from 0.80. The expected values take
    // the same path so that they can be compared exactly.
    EXPECT_EQ(ys(one.series[0]), (std::vector<double>{double(0.80f), double(0.82f)}));
    const ChartData product = ChartData::result(runs, {{}, QStringLiteral("A0"), {}, {}});
    EXPECT_EQ(ys(product.series[0]),
              (std::vector<double>{double(0.80f), double(0.81f), double(0.82f)}));
    // The report file's names for the result.
    EXPECT_EQ(product.yLabel, QStringLiteral("特性粘度 (dl/g)"));
    // The last argument is the method. With 4 the axis takes the other name and unit of the
    // result.
    const ChartData pvc = ChartData::result({sampleRun(day(1), QStringLiteral("V1"), 104.3f, 4)},
                                            {QStringLiteral("V1"), {}, {}, {}});
    EXPECT_EQ(pvc.yLabel, QStringLiteral("粘数 (mL/g)"));
}

// 25 results, one a day: the limits come from the baseline alone, so a
// shift after it shows.
class ResultLimits : public ::testing::Test {
protected:
    // Days 1 to 20 alternate 0.79 and 0.81, which gives a mean of 0.80 and a σ of about 0.0103.
    // The upper 3σ limit is then near 0.831, and the 0.85 of days 21 to 25 lies above it.
    void SetUp() override {
        for (int i = 0; i < 25; ++i) {
            const float value = i < 20 ? (i % 2 ? 0.81f : 0.79f) : 0.85f;
            m_runs.push_back(sampleRun(day(i + 1), QStringLiteral("P1"), value));
        }
    }
    // Needs at least one value, since the sum is divided by the count.
    static double meanOf(const std::vector<double>& v) {
        double s = 0;
        for (double x : v)
            s += x;
        return s / double(v.size());
    }
    // Sample standard deviation: the divisor is n - 1, so at least two values are needed. This is
    // worked out apart from the chart code, and dividing by n would miss the 1e-12 tolerance in
    // the tests.
    static double sigmaOf(const std::vector<double>& v) {
        const double m = meanOf(v);
        double s = 0;
        for (double x : v)
            s += (x - m) * (x - m);
        return std::sqrt(s / double(v.size() - 1));
    }
    std::vector<RunRecord> m_runs;
};

// With no dates given, points 0 to 19 set the limits. The five shifted points stay out of them;
// otherwise they would widen the band they are judged by.
TEST_F(ResultLimits, DefaultBaselineIsTheFirstTwentyPoints) {
    const ChartData chart = ChartData::result(m_runs, {QStringLiteral("P1"), {}, {}, {}});
    ASSERT_TRUE(chart.control);
    const std::vector<double> all = ys(chart.series[0]);
    const std::vector<double> first(all.begin(), all.begin() + 20);
    EXPECT_EQ(chart.control->baselinePoints, 20);
    EXPECT_NEAR(chart.control->centre, meanOf(first), 1e-12);
    EXPECT_NEAR(chart.control->sigma, sigmaOf(first), 1e-12);
    EXPECT_EQ(chart.control->baselineTo, xOf(day(20)));
    // The order matters: centre, +2σ, -2σ, +3σ, -3σ. The chart widget's test picks the +3σ line by
    // its position, 3.
    ASSERT_EQ(chart.limits.size(), 5u);
    const double c = chart.control->centre;
    const double s = chart.control->sigma;
    const double expected[] = {c, c + 2 * s, c - 2 * s, c + 3 * s, c - 3 * s};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(chart.limits[i].value, expected[i], 1e-12) << i;
    // 0.85 lies beyond 3σ of a baseline alternating 0.79/0.81.
    ASSERT_EQ(chart.flagged.size(), 5u);
    // Indexes count from 0, so days 21 to 25 are points 20 to 24. Only the first rule of each is
    // compared, because neighbouring shifted points can complete other patterns as well.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(chart.flagged[std::size_t(i)].index, 20 + i);
        EXPECT_EQ(chart.flagged[std::size_t(i)].rules.front(), 1);
    }
}

TEST_F(ResultLimits, BaselineFromTheChosenDates) {
    // Days 18..22 straddle the shift: three old values, two new.
    const ChartData chart = ChartData::result(
        m_runs, {QStringLiteral("P1"), {}, QDate(2026, 3, 18), QDate(2026, 3, 22)});
    ASSERT_TRUE(chart.control);
    const std::vector<double> all = ys(chart.series[0]);
    // Both dates belong to the baseline: days 18 to 22 are indexes 17 to 21, and the end iterator
    // stands one past them. The values 0.81, 0.79, 0.81, 0.85, 0.85 have a mean of about 0.822,
    // between the old level and the new.
    const std::vector<double> period(all.begin() + 17, all.begin() + 22);
    EXPECT_EQ(chart.control->baselinePoints, 5);
    EXPECT_NEAR(chart.control->centre, meanOf(period), 1e-12);
    EXPECT_NEAR(chart.control->sigma, sigmaOf(period), 1e-12);
    EXPECT_EQ(chart.control->baselineFrom, xOf(day(18)));
    // Only a start: to the end.
    const ChartData open =
        ChartData::result(m_runs, {QStringLiteral("P1"), {}, QDate(2026, 3, 21), {}});
    ASSERT_TRUE(open.control);
    EXPECT_EQ(open.control->baselinePoints, 5);
    // Days 21 to 25 are all 0.85, so the spread is zero apart from rounding. The limits still
    // exist, because five points are enough whatever their spread.
    EXPECT_NEAR(open.control->sigma, 0.0, 1e-7);
}

// The period of a single day holds one point, for which n - 1 is zero and σ is undefined. The
// limits and the judgement are left out, but all 25 results remain on the chart.
TEST_F(ResultLimits, NoLimitsWithoutTwoBaselinePoints) {
    const ChartData chart =
        ChartData::result(m_runs, {QStringLiteral("P1"), {}, QDate(2026, 3, 1), QDate(2026, 3, 1)});
    EXPECT_FALSE(chart.control);
    EXPECT_TRUE(chart.limits.empty());
    EXPECT_TRUE(chart.flagged.empty());
    EXPECT_EQ(chart.series[0].points.size(), 25u);
}

// z and rules run in parallel: one list of broken rules per point, with an empty list for a point
// that is not flagged.
struct RuleCase {
    const char* what;
    std::vector<double> z; // in σ from the centre
    std::vector<std::vector<int>> rules;
};

TEST(WesternElectricRules, FlagsThePointsThatMakeUpEachPattern) {
    using R = std::vector<std::vector<int>>;
    // A point is listed under a pattern only if it lies beyond the line itself: in 2.5, 0.0, 2.5
    // the middle one completes the window of three but stays unflagged. Points are marked
    // backwards too, so the eighth value on one side flags the seven before it. In the last case
    // the first four values make up rules 2 and 3, and all eight make up rule 4.
    const RuleCase cases[] = {
        {"one point beyond 3σ", {0.5, 3.5, -0.2}, R{{}, {1}, {}}},
        {"below -3σ too", {-3.01}, R{{1}}},
        {"on 3σ is not beyond", {3.0, -3.0}, R{{}, {}}},
        {"2 of 3 beyond 2σ", {2.5, 0.0, 2.5}, R{{2}, {}, {2}}},
        {"2 of 3 beyond -2σ", {0.3, -2.1, -2.2}, R{{}, {2}, {2}}},
        {"2 beyond 2σ on opposite sides", {2.5, -2.5, 0.1}, R{{}, {}, {}}},
        {"2 beyond 2σ but 3 apart", {2.5, 0.0, 0.0, 2.5}, R{{}, {}, {}, {}}},
        {"4 of 5 beyond 1σ", {1.5, 1.5, 0.0, 1.5, 1.5}, R{{3}, {3}, {}, {3}, {3}}},
        {"3 of 5 beyond 1σ", {1.5, 1.5, 0.0, 0.0, 1.5}, R{{}, {}, {}, {}, {}}},
        {"8 on one side", std::vector<double>(8, -0.5), R(8, std::vector<int>{4})},
        {"7 on one side", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, -0.5}, R(8)},
        {"a point on the centre breaks the run",
         {0.5, 0.5, 0.5, 0.5, 0.0, 0.5, 0.5, 0.5, 0.5},
         R(9)},
        {"a shift breaks 2, 3 and 4 at once",
         {2.5, 2.5, 2.5, 2.5, 0.5, 0.5, 0.5, 0.5},
         R{{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {4}, {4}, {4}, {4}}},
    };
    for (const RuleCase& c : cases) {
        // Scaled and moved, as real results are.
        std::vector<double> values;
        // Puts the centre at 0.8 and σ at 0.01, so 2.5σ becomes 0.825. The rules must depend on
        // the distance in σ, not on the raw value.
        for (double z : c.z)
            values.push_back(0.8 + 0.01 * z);
        EXPECT_EQ(westernElectricRules(c.z, 0.0, 1.0), c.rules) << c.what;
        // A value exactly on the limit cannot be scaled reliably: 0.8 + 0.01 * 3 may round to
        // either side of it. The string_view makes this a comparison of text, not of pointers.
        if (c.what != std::string_view("on 3σ is not beyond")) {
            EXPECT_EQ(westernElectricRules(values, 0.8, 0.01), c.rules) << c.what << " (scaled)";
        }
    }
    // With σ at zero, any distance from the centre would be infinitely many σ. Each point gets an
    // empty list instead, even at 5.0.
    EXPECT_EQ(westernElectricRules({5.0, 5.0}, 0.0, 0.0), (std::vector<std::vector<int>>(2)))
        << "no spread, no judgement";
}

TEST(ChartData, SpreadAgainstTheMethodsRepeatabilityLimit) {
    CheckLimits limits;
    // Only method 1 is changed; the 0.2 expected for method 4 is the default of CheckLimits. Two
    // different limits show that each run is judged by its own method.
    limits.forMethod(1).repeatability = 0.5;
    std::vector<RunRecord> runs = {
        timedRun(day(1), 4, {100.0f, 100.2f, 100.1f}), // 0.1 of 0.2
        timedRun(day(2), 4, {100.0f, 100.6f}),         // 0.3 of 0.2: over
        timedRun(day(3), 1, {100.0f, 100.6f}),         // 0.3 of 0.5
        timedRun(day(4), 4, {100.0f, 100.5f}),         // 0.25, shown 0.25: over
    };
    // A stopped run with a single time has no spread to show, so four points are expected from
    // five runs.
    RunRecord none = timedRun(day(5), 4, {100.0f});
    none.endReason = RunRecord::kEndStopped;
    runs.push_back(none);

    const ChartData chart = ChartData::spread(runs, limits);
    ASSERT_EQ(chart.series.size(), 2u);
    const std::vector<double> spread = ys(chart.series[0]);
    // The values equal the largest distance from the run's average: 100.0 and 100.6 average 100.3,
    // which gives 0.3. The times are floats, whose steps near 100 are about 0.000008, hence the
    // tolerance of 1e-5.
    const double expected[] = {0.1, 0.3, 0.3, 0.25};
    ASSERT_EQ(spread.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(spread[i], expected[i], 1e-5) << i;
    EXPECT_EQ(ys(chart.series[1]), (std::vector<double>{0.2, 0.2, 0.5, 0.2}));
    // A flagged point names its series and index; the rule list is empty because no pattern is
    // involved. The second and third runs both spread by 0.3, but only the second is over, with a
    // limit of 0.2 against 0.5.
    EXPECT_EQ(chart.flagged, (std::vector<FlaggedPoint>{{0, 1, {}}, {0, 3, {}}}));
    // Four runs: the limit line beside them is no point of the chart.
    EXPECT_TRUE(chart.series[1].reference);
    EXPECT_EQ(chart.pointCount(), 4);
}

// The line under the chart counts the runs and says what the red ones mean.
TEST(ChartData, SummaryCountsTheRunsAndTheFlaggedOnes) {
    std::vector<RunRecord> product;
    for (int i = 0; i < 10; ++i)
        product.push_back(sampleRun(day(i + 1), QStringLiteral("P1"), i % 2 ? 0.81f : 0.79f));
    // The baseline dates below end on day 10 to keep this value out. Days 1 to 10 give a σ of
    // about 0.0105, which puts 0.95 some 14σ away. Were it in the baseline, σ would grow to about
    // 0.046 and the point would lie only 2.9σ from the centre, unflagged by the 3σ rule.
    product.push_back(sampleRun(day(11), QStringLiteral("P1"), 0.95f));
    std::vector<RunRecord> spreads;
    // The third run has an average of 100.4 and a spread of 0.4; the others spread by 0.05. Just
    // the one must exceed the default limit.
    for (int i = 0; i < 5; ++i)
        spreads.push_back(timedRun(day(i + 1), 1, {100.0f, i == 2 ? 100.8f : 100.1f}));
    const struct {
        const char* what;
        ChartData chart;
        const char* summary;
    } cases[] = {
        {"blank",
         ChartData::blank({blankRun(day(1), QStringLiteral("008"), 95.0f),
                           blankRun(day(2), QStringLiteral("012"), 96.0f)}),
         "2 个点"},
        {"result",
         ChartData::result(product,
                           {QStringLiteral("P1"), {}, QDate(2026, 3, 1), QDate(2026, 3, 10)}),
         "11 个点，1 个点违反判异规则"},
        {"result without a baseline",
         ChartData::result({product[0]}, {QStringLiteral("P1"), {}, {}, {}}),
         "1 个点，基准点不足两个，未算控制限"},
        {"spread", ChartData::spread(spreads, CheckLimits()), "5 个点，1 个点超出重复性限"},
    };
    // The expected texts are byte strings in UTF-8, so they are converted explicitly before the
    // comparison.
    for (const auto& c : cases)
        EXPECT_EQ(c.chart.summary(), QString::fromUtf8(c.summary)) << c.what;
}

} // namespace
