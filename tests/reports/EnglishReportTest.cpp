// In English the PDF report and the charts read in English throughout: the
// same code the results window uses, with English installed, writes files
// whose text has no Chinese left but what the data itself holds (none here).
#include "ReportFixture.h"
#include "core/results/ChainEvent.h"
#include "core/text/Language.h"
#include "reports/ChartData.h"
#include "reports/ChartView.h"
#include "reports/RunReport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Chinese characters and the full-width punctuation that goes with them.
const QRegularExpression kChinese(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));

// Holds every test here to English. The installed language is shared by the whole process, so
// SetUp notes the one in force and TearDown puts it back for the tests that follow. The helpers
// write a PDF, read its text back and leave the judging to expectEnglish.
class EnglishReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        // Saved before the switch, or TearDown would restore English. Should the folder check
        // above fail, TearDown still runs and installs the initial value of m_before.
        m_before = installedLanguage();
        // Qt's own translation may be missing here; the programs' is built in.
        installLanguage(Language::English);
        ASSERT_EQ(installedLanguage(), Language::English);
    }
    void TearDown() override { installLanguage(m_before); }

    // Goes through the file and not the report object: the text returned is what pdftotext finds
    // in the PDF. Each call writes the same report.pdf, so the text must be taken before the next
    // call, as it is here.
    QString reportText(const std::vector<RunRecord>& runs,
                       const std::vector<ChainEvent>& signatures = {}) {
        RunReport report(runs);
        report.setHeader(QStringLiteral("Polymer QC Lab"));
        report.setSignatures(signatures);
        const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        EXPECT_TRUE(report.writePdf(path, &error)) << error.toStdString();
        return pdfText(path);
    }
    // Saves the chart as a PDF and not as a picture, because only there can its labels be read
    // back as text.
    QString chartText(const ChartData& chart) {
        ChartView view;
        view.resize(900, 600);
        view.setChart(chart);
        const QString path = m_dir.filePath(QStringLiteral("chart.pdf"));
        EXPECT_TRUE(view.saveTo(path, 900, 600));
        return pdfText(path);
    }
    // A void function, as ASSERT_FALSE needs. When it fails it leaves only this function, and the
    // caller's loop goes on to its next case.
    static void expectEnglish(const QString& text, const QStringList& words) {
        ASSERT_FALSE(text.isEmpty()) << "pdftotext read nothing";
        // pdftotext breaks lines where the table's cells wrap.
        const QString flat = text.simplified();
        // Looked for in the flattened text, where any run of white space is one space: "Average
        // time" broken before "(s)" still matches "Average time (s)".
        for (const QString& word : words)
            EXPECT_TRUE(flat.contains(word)) << word.toStdString() << " not in:\n"
                                             << text.toStdString();
        // Searches the text as it came, since simplified() would turn an ideographic space
        // (U+3000) into a plain one and hide it. This matters for chart summaries, which do not
        // pass through pdfText's normalisation.
        const QRegularExpressionMatch chinese = kChinese.match(text);
        EXPECT_FALSE(chinese.hasMatch())
            << "Chinese \"" << chinese.captured().toStdString() << "\" in:\n"
            << text.toStdString();
    }

    QTemporaryDir m_dir;
    Language m_before = Language::Chinese;
};

// One case for each kind of report: a sample with all its extras, PVC, a blank, a stopped run and
// an empty selection. Each lists the words that must appear, and expectEnglish also rejects any
// Chinese.
TEST_F(EnglishReportTest, TheReportOfEveryKindOfRunIsInEnglish) {
    RunRecord sample =
        sampleRun(QStringLiteral("2026-05-06T07:30:00"), QStringLiteral("00004711"), 0.6432f);
    sample.warmups = {138.11f, 137.93f};
    // Two checks pass and two fail, so that both "Pass" and "Fail" are printed. The flags are set
    // by hand to agree with the figures: 1.4477 lies in [1.2, 2), 30.5 is over 24, and 0.6432 is
    // below 0.65 - 0.005 = 0.645.
    sample.checks = {
        {QStringLiteral("repeatability"), true, 0.07, QStringLiteral("0.2")},
        {QStringLiteral("relative_viscosity"), true, 1.4477, QStringLiteral("[1.2, 2)")},
        {QStringLiteral("blank_age"), false, 30.5, QStringLiteral("24")},
        {QStringLiteral("control"), false, 0.6432, QStringLiteral("0.65±0.005")}};
    // Copied once the sample is filled in, so it repeats the flow times and checks. It needs a
    // runId of its own, and corrects ties it to the sample.
    RunRecord correction = sample;
    correction.runId = QStringLiteral("c0ffee00-0000-4000-8000-000000000002");
    correction.corrects = sample.runId;
    correction.correctionReason = QStringLiteral("weighing error");
    correction.operatorName = QStringLiteral("li");
    ChainEvent signature;
    // A signature belongs to a run by its runId. It is handed to every case below, but only the
    // sample and its copy "stopped" carry this id.
    signature.runId = sample.runId;
    signature.action = ChainEvent::kSignature;
    signature.meaning = QStringLiteral("approved");
    signature.userName = QStringLiteral("wang");
    signature.fullName = QStringLiteral("Wang Fang");
    signature.recordedAt = QStringLiteral("2026-05-07T08:00:00.000Z");
    signature.reason = QStringLiteral("checked");

    RunRecord pvc =
        sampleRun(QStringLiteral("2026-05-06T08:30:00"), QStringLiteral("PVC-0001"), 107.0f, 4);
    pvc.kValue = 66.5f;
    pvc.polymerisation = 1020.0f;
    // Also a copy of the sample, with the same runId. Only the way it ended and the missing checks
    // differ.
    RunRecord stopped = sample;
    stopped.endReason = RunRecord::kEndStopped;
    stopped.checks.clear();

    // "Average degree of" and "polymerization" are listed apart, so the label is found even if
    // other text comes between its two halves when the cell wraps.
    const struct {
        const char* name;
        std::vector<RunRecord> runs;
        QStringList words;
    } cases[] = {
        {"sample with checks, a correction and a signature",
         {sample, correction},
         {"Polymer QC Lab",
          "Viscosity test report",
          "Sample no.",
          "Tube no.",
          "GB 1:1",
          "Measuring method",
          "Operator",
          "Flow times (s)",
          "Warm-up",
          "Timed run",
          "Average time (s)",
          "Blank time (s)",
          "Sample weight (g)",
          "Relative viscosity",
          "Intrinsic viscosity (dl/g)",
          "0.6432",
          "Validity checks",
          "Repeatability",
          "Relative viscosity range",
          "Blank age",
          "Control sample",
          "30.5 h",
          "≤ 24 h",
          "Pass",
          "Fail",
          "Corrected by",
          "weighing error",
          "Signatures",
          "Wang Fang",
          "Approved",
          "checked",
          "Reviewer:"}},
        {"PVC",
         {pvc},
         {"PVC", "Viscosity number (mL/g)", "K value", "Average degree of", "polymerization"}},
        {"blank",
         {blankRun(QStringLiteral("2026-05-06T06:00:00"), QStringLiteral("008"), 95.0f)},
         {"Blank run report", "(blank)", "Completed"}},
        {"stopped", {stopped}, {"Stopped"}},
        {"none", {}, {"No runs match"}},
    };
    // The trace names the case in any failure reported from inside the helpers.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectEnglish(reportText(c.runs, {signature}), c.words);
    }
}

TEST_F(EnglishReportTest, EveryChartIsInEnglish) {
    std::vector<RunRecord> runs;
    // Each day adds a sample, a blank and a timed run, so the one list feeds all three charts. day
    // % 3 makes the results go round 0.642, 0.644 and 0.640.
    for (int day = 1; day <= 9; ++day) {
        // The day is padded to two digits, as the ISO date needs: day 1 gives 2026-05-01.
        const QString at = QStringLiteral("2026-05-%1T08:00:00").arg(day, 2, 10, QLatin1Char('0'));
        runs.push_back(sampleRun(at, QStringLiteral("A-001"), 0.64f + 0.002f * float(day % 3)));
        runs.push_back(blankRun(at, QStringLiteral("008"), 95.0f + 0.01f * float(day)));
        // These two times are 0.5 s apart, against 0.14 s (137.48 to 137.62) in the runs of
        // sampleRun, so the spread chart gets wide runs as well as close ones.
        runs.push_back(timedRun(at, 1, {137.0f, 137.5f}));
    }
    ResultChartOptions options;
    // Narrows the result chart to one sample, whose number its title must show. The timed runs
    // have another sample number.
    options.sample = QStringLiteral("A-001");
    const struct {
        const char* name;
        ChartData chart;
        QStringList words;
    } cases[] = {
        {"blank",
         ChartData::blank(runs),
         {"Blank time of each tube", "Blank time (s)", "Tube 008", "Time"}},
        {"result",
         ChartData::result(runs, options),
         {"Control chart of sample A-001", "Intrinsic viscosity (dl/g)", "Result", "Centre line",
          "Time"}},
        {"spread",
         ChartData::spread(runs, CheckLimits()),
         {"Flow-time repeatability", "Flow-time deviation", "Repeatability limit",
          "Beyond the repeatability limit"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectEnglish(chartText(c.chart), c.words);
        // The summary is text made apart from the drawing, so it is held to English on its own.
        expectEnglish(c.chart.summary(), {"points"});
    }
}

} // namespace
