// The viscosity figures, the forming of a result, the printed numbers and the
// run log lines.
#include "core/unit/NumberText.h"
#include "core/unit/RunLog.h"
#include "core/unit/Viscosity.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

namespace {
// Builds a sample run (mode 1) with its times already averaged by takeResult; the figures stay
// uncomputed until the test calls computeFigures. An empty list is allowed and gives a NaN
// average, while more than five times would be refused by takeResult.
UnitRecord sampleUnit(std::vector<float> times, float blank, float weight) {
    UnitRecord unit;
    unit.m_mode = 1;
    unit.m_blankTime = blank;
    unit.m_sampleWeight = weight;
    takeResult(unit, times.data(), int(times.size()), 0);
    return unit;
}

// Exact equality of stored single-precision values, shown as bits on failure.
#define EXPECT_SAME_FLOAT(actual, expected)                                                        \
    EXPECT_EQ(std::bit_cast<std::uint32_t>(float(actual)),                                         \
              std::bit_cast<std::uint32_t>(float(expected)))                                       \
        << #actual << " = " << roundTripText(actual).toStdString() << ", expected "                \
        << roundTripText(expected).toStdString()

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
} // namespace

// The worked examples: t = 138 s (the average of 137.5, 138 and 138.5), or
// 180 s, against t0 = 100 s. The stored values are given to nine digits, which
// name one single-precision value each; the printed column is the report's
// "%#6.*f" field.
TEST(Viscosity, WorkedExamplesAreExact) {
    // kValue, polyDegree and their printed forms are compared for method 4 only; the zeros and
    // empty strings in the other rows are placeholders.
    struct Case {
        std::vector<float> times;
        float weight;
        int method;
        float result, kValue, polyDegree;
        const char *printedResult, *printedK, *printedPoly;
    };
    // The first two rows differ in weight but not in average time: 0.679257 x 0.125 and 0.849071 x
    // 0.1 both give 0.084907, so method 1 goes inversely with weight. The method 4 results follow
    // 100 x (t/t0 - 1) / w: 100 x 0.38 / 0.125 = 304, and 100 x 0.8 / 0.5 = 160. The latter is
    // stored as 159.999985 because 1.8 is 1.79999995 in single precision.
    const Case cases[] = {
        {{137.5f, 138.0f, 138.5f}, 0.125f, 1, 0.679256797f, 0, 0, "0.6793", "", ""},
        {{138.0f}, 0.1f, 1, 0.849070966f, 0, 0, "0.8491", "", ""},
        {{138.0f}, 0.09f, 1, 0.0f, 0, 0, "0.0000", "", ""},
        {{138.0f}, 0.13f, 2, 0.647235811f, 0, 0, "0.6472", "", ""},
        {{138.0f}, 0.2f, 3, 0.68302393f, 0, 0, "0.6830", "", ""},
        {{180.0f}, 0.5f, 4, 159.999985f, 78.1244736f, 1634.19385f, "160.00", " 78.12", "1634.19"},
        {{138.0f}, 0.125f, 4, 304.0f, 116.855209f, 4953.62549f, "304.00", "116.86", "4953.63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", w " << c.weight);
        UnitRecord unit = sampleUnit(c.times, 100.0f, c.weight);
        computeFigures(unit, c.method);
        // Method 4 prints two decimals, the others four. Six is a minimum width: 78.12 gains a
        // leading space, while 1634.19 runs to seven characters.
        const int decimals = c.method == 4 ? 2 : 4;
        EXPECT_SAME_FLOAT(unit.m_result, c.result);
        EXPECT_EQ(fixedText(unit.m_result, decimals, 6), c.printedResult);
        if (c.method == 4) {
            EXPECT_SAME_FLOAT(unit.m_kValue, c.kValue);
            EXPECT_SAME_FLOAT(unit.m_polyDegree, c.polyDegree);
            EXPECT_EQ(fixedText(unit.m_kValue, 2, 6), c.printedK);
            EXPECT_EQ(fixedText(unit.m_polyDegree, 2, 6), c.printedPoly);
        }
    }
    EXPECT_SAME_FLOAT(relativeViscosity(sampleUnit({180.0f}, 100.0f, 0.5f)), 1.79999995f);
}

TEST(Viscosity, BlankRunComputesNothingAndKeepsThePvcFigures) {
    UnitRecord unit = sampleUnit({138.0f}, 100.0f, 0.125f);
    // Mode 0 marks the blank run. The preset 7 must be overwritten with 0, while the other two
    // presets must survive even though method 4 would normally replace them.
    unit.m_mode = 0;
    unit.m_result = 7.0f;
    unit.m_kValue = 65.5f;
    unit.m_polyDegree = 1000.25f;
    computeFigures(unit, 4);
    EXPECT_SAME_FLOAT(unit.m_result, 0.0f);
    EXPECT_SAME_FLOAT(unit.m_kValue, 65.5f);
    EXPECT_SAME_FLOAT(unit.m_polyDegree, 1000.25f);
}

TEST(Viscosity, MethodOutsideOneToFourGivesZeroAndLeavesThePvcFigures) {
    // 0 and 5 sit just outside the valid methods, and the extreme values would expose a method
    // used as an index without a range check. The non-zero m_result set below proves that the 0 is
    // really written.
    for (int method : {0, 5, -1, 1000, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(method);
        UnitRecord unit = sampleUnit({138.0f}, 100.0f, 0.125f);
        unit.m_result = 3.0f;
        unit.m_kValue = 65.5f;
        unit.m_polyDegree = 1000.25f;
        computeFigures(unit, method);
        EXPECT_SAME_FLOAT(unit.m_result, 0.0f);
        EXPECT_SAME_FLOAT(unit.m_kValue, 65.5f);
        EXPECT_SAME_FLOAT(unit.m_polyDegree, 1000.25f);
    }
}

TEST(Viscosity, FlowTimeEqualToBlankTimeGivesZeroInEveryMethod) {
    for (int method = 1; method <= 4; ++method) {
        SCOPED_TRACE(method);
        // A weight of 0.5 is well above method 1's threshold, so its zero comes from the formula
        // at t/t0 = 1 and not from the weight check.
        UnitRecord unit = sampleUnit({100.0f}, 100.0f, 0.5f);
        // Presets of 1 show that method 4 writes both figures rather than leaving them alone.
        unit.m_kValue = 1.0f;
        unit.m_polyDegree = 1.0f;
        computeFigures(unit, method);
        EXPECT_EQ(unit.m_result, 0.0f);
        if (method == 4) {
            EXPECT_EQ(unit.m_kValue, 0.0f);
            // log10 0 = −∞, and the exponential of −∞ is 0.
            EXPECT_EQ(unit.m_polyDegree, 0.0f);
        }
    }
}

// The single-precision 0.1 lies above the double 0.1, so a typed 0.1 computes;
// 0.0999 does not, nor does a weight of 0 or below.
TEST(Viscosity, MethodOneWeightThreshold) {
    // nextafter gives the single-precision neighbour just below 0.1f, about 0.099999994, which is
    // also below the double 0.1. The limit is thereby pinned between two adjacent values.
    const struct {
        float weight;
        bool computes;
    } cases[] = {{0.1f, true},     {0.0999f, false}, {0.09f, false},
                 {0.0f, false},    {-1.0f, false},   {std::nextafter(0.1f, 0.0f), false},
                 {0.100001f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        UnitRecord unit = sampleUnit({138.0f}, 100.0f, c.weight);
        computeFigures(unit, 1);
        // With 138 s against 100 s a computed result cannot be 0, so a non-zero figure tells that
        // the formula ran.
        EXPECT_EQ(unit.m_result != 0.0f, c.computes);
    }
}

// Nothing is guarded; the figures are whatever IEEE arithmetic gives.
TEST(Viscosity, UnguardedInputsGiveNonFiniteFigures) {
    // 138 / 0 is infinite in IEEE arithmetic, and method 1 carries the infinity through to the
    // result.
    UnitRecord zeroBlank = sampleUnit({138.0f}, 0.0f, 0.125f);
    EXPECT_EQ(relativeViscosity(zeroBlank), kInf);
    computeFigures(zeroBlank, 1);
    EXPECT_EQ(zeroBlank.m_result, kInf);

    // ηr = 0.2: the argument of the square root is negative.
    for (int method : {1, 3}) {
        UnitRecord fast = sampleUnit({20.0f}, 100.0f, 0.125f);
        computeFigures(fast, method);
        EXPECT_TRUE(std::isnan(fast.m_result)) << method;
    }

    // Method 2 has no weight threshold, so the zero weight reaches the division; method 1 would
    // return 0 here.
    UnitRecord zeroWeight = sampleUnit({138.0f}, 100.0f, 0.0f);
    computeFigures(zeroWeight, 2);
    EXPECT_EQ(zeroWeight.m_result, kInf);

    // No times means 0 / 0 for the average, and the NaN spreads to all three figures. isnan is
    // needed because NaN compares unequal even to itself.
    UnitRecord noTimes = sampleUnit({}, 100.0f, 0.5f);
    computeFigures(noTimes, 4);
    EXPECT_TRUE(std::isnan(noTimes.m_result));
    EXPECT_TRUE(std::isnan(noTimes.m_kValue));
    EXPECT_TRUE(std::isnan(noTimes.m_polyDegree));
}

// The sum is held in single precision after each addition: 2^24 + 1 stays 2^24.
TEST(TakeResult, AveragesInSinglePrecisionAndClearsTheRest) {
    UnitRecord unit;
    // Filling the array with 9 makes stale entries visible: slots 3 to 19 must read 0 after a
    // result of three times.
    for (float& t : unit.m_time)
        t = 9.0f;
    const float times[] = {16777216.0f, 1.0f, 1.0f};
    takeResult(unit, times, 3, 1715160600);
    EXPECT_EQ(unit.m_timeCount, 3);
    EXPECT_EQ(unit.m_resultTime, 1715160600);
    // Both additions of 1 are lost, so the average is 16777216 / 3, stored as 5592405.5. A sum in
    // double precision would give 16777218 / 3 = 5592406.
    EXPECT_SAME_FLOAT(unit.m_avgTime, 16777216.0f / 3.0f);
    EXPECT_EQ(unit.m_time[0], 16777216.0f);
    EXPECT_EQ(unit.m_time[2], 1.0f);
    for (int i = 3; i < 20; ++i)
        EXPECT_EQ(unit.m_time[i], 0.0f) << i;

    // 0.1 + 0.2 + 0.3 summed in single precision, then divided by 3.
    const float tenths[] = {0.1f, 0.2f, 0.3f};
    // Using the same unit again also shows that the sum starts afresh, as anything left of the
    // earlier average would swamp 0.6.
    takeResult(unit, tenths, 3, 0);
    EXPECT_SAME_FLOAT(unit.m_avgTime, 0.200000003f);
}

TEST(TakeResult, NoTimesAverageIsNotANumber) {
    UnitRecord unit;
    unit.m_time[0] = 5.0f;
    // The null pointer is allowed only because the count is 0: takeResult must not read through
    // it.
    takeResult(unit, nullptr, 0, 7);
    EXPECT_EQ(unit.m_timeCount, 0);
    EXPECT_TRUE(std::isnan(unit.m_avgTime));
    EXPECT_EQ(unit.m_time[0], 0.0f);
}

TEST(TakeResult, CountOutsideZeroToFiveChangesNothing) {
    // Six values are supplied so that a count of 6 is refused by the limit of five and not for
    // want of data.
    const float times[6] = {1, 2, 3, 4, 5, 6};
    for (int count : {6, -1, -128}) {
        UnitRecord unit;
        unit.m_timeCount = 2;
        unit.m_avgTime = 4.5f;
        unit.m_time[0] = 4.0f;
        unit.m_resultTime = 11;
        // A refused count must leave the whole record alone, the result time included: 11 stays
        // and 99 is not stored. Clamping the count to 5 would fail here.
        takeResult(unit, times, count, 99);
        EXPECT_EQ(unit.m_timeCount, 2);
        EXPECT_EQ(unit.m_avgTime, 4.5f);
        EXPECT_EQ(unit.m_time[0], 4.0f);
        EXPECT_EQ(unit.m_resultTime, 11);
    }
}

TEST(NumberText, PrintsLikePrintfWithWordsForNonFiniteValues) {
    // Zero and infinity keep their minus sign, but NaN loses it. Width pads on the left and never
    // cuts, so infinity in a width of 2 still prints three letters.
    const struct {
        double value;
        int precision, width;
        const char* text;
    } cases[] = {
        {100.0, 2, 6, "100.00"},
        {95.5, 2, 6, " 95.50"},
        {0.125, 4, 6, "0.1250"},
        {1634.19385, 2, 6, "1634.19"},
        {1000.0, 2, 6, "1000.00"},
        {0.0, 4, 6, "0.0000"},
        {-0.0, 2, 0, "-0.00"},
        {-0.5, 4, 6, "-0.5000"},
        {0.125, 2, 0, "0.12"}, // an exact tie rounds to even, as printf does
        {0.375, 2, 0, "0.38"},
        {137.625, 2, 0, "137.62"},
        {double(0.1f), 9, 0, "0.100000001"},
        {double(kNaN), 2, 6, "   nan"},
        {-double(kNaN), 2, 6, "   nan"},
        {double(kInf), 4, 6, "   inf"},
        {-double(kInf), 2, 6, "  -inf"},
        {double(kNaN), 2, 0, "nan"},
        {double(kInf), 2, 2, "inf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedText(c.value, c.precision, c.width), c.text) << c.value;

    // Nine significant digits without trailing zeros: 304 stays short, while 0.1f shows the digits
    // that tell it from its neighbours.
    EXPECT_EQ(roundTripText(0.1f), "0.100000001");
    EXPECT_EQ(roundTripText(304.0f), "304");
    EXPECT_EQ(roundTripText(1e-10f), "1.00000001e-10");
    EXPECT_EQ(roundTripText(-kInf), "-inf");
    EXPECT_EQ(roundTripText(-kNaN), "nan");
}

// Any single-precision value prints as the C library's printf prints it, and
// "%.9g" reads back to the same bits.
TEST(NumberText, AgreesWithPrintfOnRandomValues) {
    // snprintf and strtof follow the process locale, so the reference text needs the decimal point
    // fixed first.
    std::setlocale(LC_NUMERIC, "C");
    // The fixed seed repeats the same values from run to run, so a failure can be reproduced.
    std::mt19937 random(20240508);
    std::uniform_int_distribution<std::uint32_t> bits;
    std::uniform_real_distribution<float> plain(0.0f, 10000.0f);
    char expected[128];
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds draw plain numbers from 0 to 10000; even rounds take arbitrary bit patterns,
        // which bring in negative and very small values.
        float value = i % 2 ? plain(random) : std::bit_cast<float>(bits(random));
        // Non-finite values are left to the table test above, since the C library's spelling of
        // them can differ.
        if (!std::isfinite(value) || std::fabs(value) > 1e12f)
            continue;
        std::snprintf(expected, sizeof(expected), "%#6.2f", double(value));
        ASSERT_EQ(fixedText(value, 2, 6), expected);
        std::snprintf(expected, sizeof(expected), "%#6.4f", double(value));
        ASSERT_EQ(fixedText(value, 4, 6), expected);
        std::snprintf(expected, sizeof(expected), "%.9g", double(value));
        ASSERT_EQ(roundTripText(value), expected);
        ASSERT_EQ(std::strtof(expected, nullptr), value);
    }
}

// A user locale with a decimal comma must not reach the files.
TEST(NumberText, IgnoresTheLocale) {
    // Linux's names, then the Windows C library's.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8",          "fr_FR.UTF-8",
                             "ru_RU.UTF-8", "German_Germany.1252", "de-DE"};
    const char* found = nullptr;
    for (const char* name : locales) {
        // setlocale returns null and changes nothing when a name is not installed; the first name
        // that works stays in force for the checks below.
        if (std::setlocale(LC_NUMERIC, name)) {
            found = name;
            break;
        }
    }
    // Without such a locale the checks would pass without testing anything, so the test reports
    // itself as skipped.
    if (!found)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(fixedText(95.5, 2, 6), " 95.50");
    EXPECT_EQ(roundTripText(0.1f), "0.100000001");
    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above use EXPECT, which does not return on a mismatch, so this line is still reached.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(RunLog, ProgressLines) {
    // The run number is right-aligned, with three spaces before 1 and two before 10, so the colons
    // line up. A NaN time keeps its unit, hence "nans".
    EXPECT_EQ(warmupLine(1, 12.5f), QStringLiteral("预热   1: 12.50s"));
    EXPECT_EQ(measureLine(10, 138.0f), QStringLiteral("测定  10: 138.00s"));
    EXPECT_EQ(measureLine(2, kNaN), QStringLiteral("测定   2: nans"));
}

TEST(RunLog, ResultLinesByModeAndMethod) {
    UnitRecord pvc = sampleUnit({180.0f}, 100.0f, 0.5f);
    computeFigures(pvc, 4);
    // The average line comes first and the figures follow. Here K has no leading space, unlike the
    // report's six-wide field " 78.12".
    EXPECT_EQ(resultLines(pvc, 4), (QStringList{"平均时间: 180.00s", " ", "粘数：160.00(mL/g)",
                                                "K值：78.12", "平均聚合度:", "    1634.19"}));

    UnitRecord gb = sampleUnit({137.5f, 138.0f, 138.5f}, 100.0f, 0.125f);
    computeFigures(gb, 1);
    EXPECT_EQ(averageLine(gb), QStringLiteral("平均时间: 138.00s"));
    EXPECT_EQ(figureLines(gb, 1), (QStringList{"粘度值  : 0.6793", "          (dl/g)"}));

    // Any method but 4 takes the intrinsic-viscosity lines, with its 0.
    computeFigures(gb, 9);
    EXPECT_EQ(figureLines(gb, 9), (QStringList{"粘度值  : 0.0000", "          (dl/g)"}));

    // In a blank run the method no longer matters: only the average is listed, and the figures
    // computed earlier stay out of the log.
    gb.m_mode = 0;
    EXPECT_EQ(resultLines(gb, 4), QStringList{"平均时间: 138.00s"});
    EXPECT_TRUE(figureLines(gb, 1).isEmpty());

    // The NaN average passes through method 1 and is printed as a word; the lines themselves are
    // not dropped.
    UnitRecord noTimes = sampleUnit({}, 100.0f, 0.125f);
    computeFigures(noTimes, 1);
    EXPECT_EQ(resultLines(noTimes, 1),
              (QStringList{"平均时间: nans", "粘度值  : nan", "          (dl/g)"}));
}
