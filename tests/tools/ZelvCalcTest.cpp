// zelv-calc as the lab runs it: its log lines, its JSON against a reference
// computed here in single precision, its report blocks, and its refusals.
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {
// What one run of the program leaves behind. The two streams stay apart because the tests require
// an empty error stream on success and an empty output on a refusal.
struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the real program in the inherited environment with TZ replaced. UTC by default makes an
// --at time mean the same instant on every machine, the one Unit() builds. The checks here are not
// fatal, so the caller still gets an outcome after a timeout.
Outcome calc(const QStringList& args, const QByteArray& tz = "UTC") {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", QString::fromLatin1(tz));
    process.setProcessEnvironment(env);
    process.start(ZELV_CALC_PATH, args);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Nine significant digits identify a float uniquely, so the text reads back to the same value:
// 0.1f becomes 0.100000001 and 1.38f becomes 1.38. The decimal point follows LC_NUMERIC.
std::string G9(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return text;
}

QString arg(float value) {
    return QString::fromStdString(G9(value));
}

// The reference: the formulas as one expression each, in double precision,
// rounded to single precision where a value is stored.
struct Reference {
    // An empty optional is printed as null. A blank run still has a result, 0, but no relative
    // viscosity.
    int count;
    float avg;
    std::optional<float> eta, result, kValue, polyDegree;
};

// Where the reference rounds to float matters as much as its formulas, because the test compares
// all nine digits: moving a cast can change the last one. Methods outside 1 to 4 keep the result 0
// and have no K value or degree.
Reference compute(int method, bool sample, float t0, float w, const std::vector<float>& times) {
    // The sum is rounded to float after each addition, so the order of the times counts. Signs are
    // dropped: 137.5, 138 and -138.5 add up to 414 and average 138.
    float sum = 0;
    for (float t : times)
        sum = float(double(sum) + std::fabs(double(t)));
    const int n = int(times.size());
    Reference ref{n, float(double(sum) / n), {}, 0.0f, {}, {}};
    if (!sample)
        return ref;
    // The ratio is rounded to float before the formulas use it; a blank time of 0 makes it
    // infinite.
    const float eta = float(double(ref.avg) / double(t0));
    const double r = eta, dw = w;
    ref.eta = eta;
    // The weight is a float compared with the double 0.1. 0.1f is slightly above that, so a weight
    // given as 0.1 still gets a result: a ratio of 1.38 gives (sqrt(1.532) - 1) / 0.28 = 0.849.
    if (method == 1)
        ref.result = w > 0.1 ? float((std::sqrt(1 + 1.4 * (r - 1)) - 1) / (2.8 * dw)) : 0.0f;
    else if (method == 2)
        ref.result = float((0.75 * std::log(r) + 0.25 * (r - 1)) / (4 * dw));
    else if (method == 3)
        ref.result = float((std::sqrt(1 + 1.32 * (r - 1)) - 1) / (1.65 * dw));
    else if (method == 4) {
        // For a ratio of 1.38 and a weight of 0.125 this is 100 * (0.38 / 0.125) = 304. F is then
        // about 6.65, L about 0.1399 and K about 116.86.
        ref.result = float(100 * ((r - 1) / dw));
        const double L = float(std::log10(r));
        const double F = float(1000 / (150 + 3 * dw));
        const float K = float(F * ((1.5 * L - 1) + std::sqrt(1 + L * ((3 + 300 / dw) + 2.25 * L))));
        const double X = float(2.7543 * std::log10(double(K)) - 2);
        ref.kValue = K;
        // 2.3025851 is the natural logarithm of 10 cut to eight digits, so this is nearly 10 to
        // the power X: X = 3.695 gives about 4954. std::pow would not be sure to give the same
        // last digits.
        ref.polyDegree = float(std::exp(2.3025851 * X));
    }
    return ref;
}

std::string json(std::optional<float> value) {
    if (!value)
        return "null";
    // JSON has no number for these values, so they are written as quoted words.
    if (std::isnan(*value))
        return "\"nan\"";
    if (std::isinf(*value))
        return *value > 0 ? "\"inf\"" : "\"-inf\"";
    return G9(*value);
}

// The whole line is compared as text, so key order, spaces and the final newline are part of what
// is tested.
std::string json(const Reference& r) {
    return "{\"count\": " + std::to_string(r.count) + ", \"avg_time\": " + json(r.avg) +
           ", \"relative_viscosity\": " + json(r.eta) + ", \"result\": " + json(r.result) +
           ", \"k_value\": " + json(r.kValue) + ", \"poly_degree\": " + json(r.polyDegree) + "}\n";
}

// The blank time and the weight are passed in blank mode too, where they must not change the
// outcome. Negative times follow the options as plain arguments.
QStringList jsonArgs(int method, bool sample, float t0, float w, const std::vector<float>& times) {
    QStringList args{"--json",
                     "--method",
                     QString::number(method),
                     "--mode",
                     sample ? "sample" : "blank",
                     "--blank",
                     arg(t0),
                     "--weight",
                     arg(w)};
    for (float t : times)
        args << arg(t);
    return args;
}
} // namespace

// Without --method the figures are those of method 1, and without --mode the run is a sample. A
// method of 0 prints a zero figure, and no times at all print nan; both still exit with 0.
TEST(ZelvCalc, PrintsTheUnitsLogLines) {
    const struct {
        QStringList args;
        const char* out;
    } cases[] = {
        {{"--blank", "100", "--weight", "0.125", "137.5", "138", "-138.5"},
         "平均时间: 138.00s\n粘度值  : 0.6793\n          (dl/g)\n"},
        {{"--method", "4", "--blank", "100", "--weight", "0.5", "180"},
         "平均时间: 180.00s\n \n粘数：160.00(mL/g)\nK值：78.12\n平均聚合度:\n    1634.19\n"},
        {{"--method", "4", "--mode", "blank", "95.5", "96"}, "平均时间: 95.75s\n"},
        {{"--method", "0", "--blank", "100", "--weight", "0.125", "138"},
         "平均时间: 138.00s\n粘度值  : 0.0000\n          (dl/g)\n"},
        {{"--blank", "100", "--weight", "0.125"},
         "平均时间: nans\n粘度值  : nan\n          (dl/g)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = calc(c.args);
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_EQ(o.out.toStdString(), c.out);
        EXPECT_TRUE(o.err.isEmpty());
    }
}

TEST(ZelvCalc, JsonOfTheWorkedExamples) {
    EXPECT_EQ(calc({"--json", "--blank", "100", "--weight", "0.1", "138"}).out,
              "{\"count\": 1, \"avg_time\": 138, \"relative_viscosity\": 1.38, \"result\": "
              "0.849070966, \"k_value\": null, \"poly_degree\": null}\n");
    EXPECT_EQ(calc({"--json", "--method", "4", "--blank", "100", "--weight", "0.125", "138"}).out,
              "{\"count\": 1, \"avg_time\": 138, \"relative_viscosity\": 1.38, \"result\": 304, "
              "\"k_value\": 116.855209, \"poly_degree\": 4953.62549}\n");
    // In blank mode method 4 adds no figures, and neither a blank time nor a weight is needed.
    EXPECT_EQ(calc({"--json", "--mode", "blank", "--method", "4", "100", "101"}).out,
              "{\"count\": 2, \"avg_time\": 100.5, \"relative_viscosity\": null, \"result\": 0, "
              "\"k_value\": null, \"poly_degree\": null}\n");
    // Dividing by a blank time of 0 gives infinity, which passes through all the formulas and is
    // printed as a word, not refused.
    EXPECT_EQ(calc({"--json", "--blank", "0", "--weight", "0.2", "--method", "4", "138"}).out,
              "{\"count\": 1, \"avg_time\": 138, \"relative_viscosity\": \"inf\", \"result\": "
              "\"inf\", \"k_value\": \"inf\", \"poly_degree\": \"inf\"}\n");
}

// Random runs the code was never tuned to, against the reference above.
TEST(ZelvCalc, JsonAgreesBitForBitWithAReference) {
    // QApplication takes over the user's locale on Unix; a decimal comma would spoil both the
    // arguments and the expected text that G9 writes.
    std::setlocale(LC_NUMERIC, "C");
    // The fixed seed repeats the same cases on every run with the same standard library.
    std::mt19937 random(4711);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto integer = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // Repeated entries are weights: method 4 has three chances in twelve, methods 1 to 3 two each,
    // and the last three entries are methods without a formula.
    const int methods[] = {1, 1, 2, 2, 3, 3, 4, 4, 4, 0, 5, -7};
    for (int i = 0; i < 160; ++i) {
        const int method = methods[integer(0, std::size(methods) - 1)];
        const bool sample = integer(0, 4) != 0;
        const float t0 = uniform(30.0f, 400.0f);
        // One weight in ten falls close to 0.1, on either side of the limit in method 1.
        const float w = integer(0, 9) ? uniform(0.01f, 2.0f) : uniform(0.099f, 0.101f);
        // Ratios below 1 also bring in nan: with method 4, a ratio of 0.9 and a weight of 0.5, the
        // root in K is taken of about -26.6, so K and the degree are both nan.
        const float ratio = uniform(0.4f, 3.0f); // below 0.71 the square roots go negative
        std::vector<float> times(size_t(integer(1, 5)));
        // About one time in six is negative, to exercise the dropped sign, and each strays up to
        // 3% from the common ratio.
        for (float& t : times)
            t = (integer(0, 5) ? 1.0f : -1.0f) * t0 * ratio * uniform(0.97f, 1.03f);

        const Outcome o = calc(jsonArgs(method, sample, t0, w, times));
        // ASSERT ends the loop at the first case that differs, and the message holds the arguments
        // to run it again by hand.
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        ASSERT_EQ(o.out.toStdString(), json(compute(method, sample, t0, w, times)))
            << "case " << i << ": "
            << jsonArgs(method, sample, t0, w, times).join(' ').toStdString();
    }
}

namespace {
class ZelvCalcReport : public testing::Test {
protected:
    QString pathOf(const QString& name) const { return dir.filePath(name); }
    // A file that cannot be opened reads as empty, so a missing report shows up as a difference
    // from the expected block.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Builds the record that the command lines below describe, so the two must be changed together:
// index 2 is --unit 3, counted from zero, and the date is --at read as UTC. The times go in before
// the figures, which are computed from them.
UnitRecord Unit(int mode, int method, std::vector<float> times) {
    UnitRecord unit;
    unit.m_mode = mode;
    unit.m_unitIndex = 2;
    unit.m_tubeNo = 7;
    unit.m_sampleNo = mode ? 12 : 0;
    unit.m_blankTime = mode ? 100.0f : 0.0f;
    unit.m_sampleWeight = mode ? 0.125f : 0.0f;
    takeResult(unit, times.data(), int(times.size()),
               QDateTime(QDate(2024, 5, 8), QTime(9, 30), QTimeZone::utc()).toSecsSinceEpoch());
    computeFigures(unit, method);
    return unit;
}
} // namespace

// The block is the one the unit's writer appends; a second run appends.
TEST_F(ZelvCalcReport, AppendsTheUnitsBlock) {
    const QString file = pathOf("240508.txt");
    // Both runs share these options, so the second one finds the file the first has written.
    const QStringList where{"--report", file,     "--at", "2024-05-08 09:30", "--port",
                            "1",        "--unit", "3",    "--tube",           "7"};
    const Outcome sample =
        calc(QStringList{"--method", "4", "--blank", "100", "--weight", "0.125", "--sample", "12"} +
             where + QStringList{"137.5", "138", "138.5"});
    EXPECT_EQ(sample.exitCode, 0) << sample.err.toStdString();
    const Outcome blank = calc(QStringList{"--mode", "blank"} + where + QStringList{"95.5", "96"});
    EXPECT_EQ(blank.exitCode, 0) << blank.err.toStdString();

    // The blocks follow each other directly, sample first. The blank run names no method, hence
    // the 1 in its record.
    EXPECT_EQ(read(file), sampleReportBlock(Unit(1, 4, {137.5f, 138.0f, 138.5f}), 4, 1) +
                              blankReportBlock(Unit(0, 1, {95.5f, 96.0f}), 1));
    EXPECT_TRUE(sample.out.startsWith("平均时间: 138.00s\n"));
}

// The figures are still printed; the failure is the operator's message.
TEST_F(ZelvCalcReport, ReportFailureExitsWithOne) {
    // The report path is the folder itself, which cannot be opened for writing. The arguments are
    // well formed, so the status is 1 and not 2.
    const Outcome o = calc({"--blank", "100", "--weight", "0.125", "--report", dir.path(), "--at",
                            "2024-05-08 09:30", "--port", "1", "--unit", "3", "--tube", "7",
                            "--sample", "12", "138"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.out.startsWith("平均时间: 138.00s\n"));
    EXPECT_TRUE(o.err.contains("打开文件出错！")) << o.err.toStdString();
}

TEST_F(ZelvCalcReport, BadArgumentsExitWithTwoAndWriteNothing) {
    const QString file = pathOf("report.txt");
    const QStringList report{"--report", file, "--at",     "2024-05-08 09:30",
                             "--port",   "1",  "--unit",   "3",
                             "--tube",   "7",  "--sample", "12"};
    // These options and one time make a valid call, so a refusal below comes from what a case adds
    // or leaves out.
    const QStringList base{"--blank", "100", "--weight", "0.125"};
    // 1e40 is a well-formed number but beyond the range of a float. mid(0, 10) cuts the last two
    // of the twelve report arguments, the sample number.
    const QStringList cases[] = {
        base + QStringList{"--method", "x", "138"},
        base + QStringList{"--method", "1.5", "138"},
        base + QStringList{"--mode", "Sample", "138"},
        {"--weight", "0.125", "138"},                     // no blank time
        {"--blank", "100", "138"},                        // no weight
        base + QStringList{"1", "2", "3", "4", "5", "6"}, // six times
        base + QStringList{"138s"},
        base + QStringList{"1e40"},
        base + QStringList{"--bogus", "138"},
        base + QStringList{"-x"},
        base + QStringList{"--method"},
        base + QStringList{"--at", "2024-05-08 09:30", "138"}, // belongs to --report
        // A sign-in belongs to a correction; without one it would be ignored.
        base + QStringList{"--user", "anna", "138"},
        base + QStringList{"--password-fd", "0", "138"},
        base + report.mid(0, 10) + QStringList{"138"}, // no sample number
        base + report + QStringList{"--unit", "7", "138"},
        base + report + QStringList{"--port", "0", "138"},
        base + report + QStringList{"--at", "2024-13-01 10:00", "138"},
        base + report + QStringList{"--at", "2024-05-08 9:30", "138"},
        base + report + QStringList{"--at", "2024-05-08 09:30:00", "138"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = calc(args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.out.isEmpty()) << o.out.toStdString();
        // One newline, at the end, means that the message is a single line.
        EXPECT_EQ(o.err.count('\n'), 1) << o.err.toStdString();
        EXPECT_TRUE(o.err.endsWith('\n'));
        // Checked after every case, so a refusal that had already created the report is caught at
        // the arguments that caused it.
        EXPECT_FALSE(QFile::exists(file));
    }

    // A local time that a daylight-saving change skips cannot be reported
    // as given.
    const Outcome gap = calc(base + report.mid(0, 2) +
                                 QStringList{"--at", "2024-03-31 02:30", "--port", "1", "--unit",
                                             "3", "--tube", "7", "--sample", "12", "138"},
                             "CET-1CEST,M3.5.0,M10.5.0/3");
    // The zone given to this run moves its clock from 02:00 to 03:00 on the last Sunday of March,
    // which is 31 March in 2024, so 02:30 never occurs that day.
    EXPECT_EQ(gap.exitCode, 2) << gap.out.toStdString();
    EXPECT_FALSE(QFile::exists(file));
}
