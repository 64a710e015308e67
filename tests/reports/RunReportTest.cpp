// The PDF report holds what a lab signs: the header, the sample, every flow
// time, the figures, the checks and the corrections, in Chinese, readable
// from the file's text.
#include "reports/RunReport.h"
#include "ReportFixture.h"
#include "core/text/Gbk.h"
#include "core/unit/Report.h"
#include "reports/ReportTexts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test a filled-in run and a correction of it. Tests copy and change these, then read
// the written PDF back as text.
class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_run =
            sampleRun(QStringLiteral("2026-05-06T07:30:00"), QStringLiteral("00004711"), 0.6432f);
        m_run.warmups = {138.11f, 137.93f};
        m_run.times = {137.52f, 137.61f, 137.47f};
        // One check passes and one fails, so a report of m_run shows both verdicts.
        m_run.checks = {{QStringLiteral("repeatability"), true, 0.07, QStringLiteral("0.2")},
                        {QStringLiteral("blank_age"), false, 30.5, QStringLiteral("24")}};
        // Copied after m_run is complete: the correction keeps its flow times and checks, and
        // differs in id, reason, operator, weight and result. The results 0.6432 and 0.6180 tell
        // the two apart in the text.
        m_correction = m_run;
        m_correction.runId = QStringLiteral("c0ffee00-0000-4000-8000-000000000002");
        m_correction.corrects = m_run.runId;
        m_correction.correctionReason = QStringLiteral("称量错误");
        m_correction.operatorName = QStringLiteral("li");
        m_correction.weight = 0.1302f;
        m_correction.result = 0.6180f;
    }
    // Returns the text of a report on these runs. Failures are recorded without stopping the test,
    // so a caller that gets empty text goes on and fails its own checks too. The file is
    // overwritten by each call.
    QString written(const std::vector<RunRecord>& runs, const QString& header) {
        RunReport report(runs);
        report.setHeader(header);
        const QString path = m_dir.filePath(QStringLiteral("report.pdf"));
        QString error;
        EXPECT_TRUE(report.writePdf(path, &error)) << error.toStdString();
        const QString text = pdfText(path);
        EXPECT_FALSE(text.isEmpty()) << "pdftotext read nothing from " << path.toStdString();
        return text;
    }
    QTemporaryDir m_dir;
    RunRecord m_run;
    RunRecord m_correction;
};

TEST_F(RunReportTest, OneRunHoldsEverythingALabSigns) {
    const QString text = written({m_run}, QStringLiteral("华东化纤质检中心\n粘度实验室"));
    // The figures are listed as printed and not as stored: the weight 0.125 must read 0.1250, with
    // four decimals.
    const QStringList expected = {
        QStringLiteral("华东化纤质检中心"),
        QStringLiteral("粘度实验室"), // header
        QStringLiteral("00004711"),   // sample
        QStringLiteral("qc-lab"),
        QStringLiteral("COM1"),    // station
        QStringLiteral("国标1:1"), // method
        QStringLiteral("138.11"),
        QStringLiteral("137.93"), // warm-up
        QStringLiteral("137.52"),
        QStringLiteral("137.61"),
        QStringLiteral("137.47"),
        QStringLiteral("0.6432"),
        QStringLiteral("1.4477"),
        QStringLiteral("0.1250"), // figures
        QStringLiteral("重复性"),
        QStringLiteral("合格"),
        QStringLiteral("0.07 s"),
        QStringLiteral("空白时效"),
        QStringLiteral("不合格"),
        QStringLiteral("30.5 小时"),
        QStringLiteral("检验员"),
        QStringLiteral("审核员"),
        QStringLiteral("日期"),
    };
    for (const QString& piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
    // The run is alone in this report and corrects nothing, so no word of a correction may appear.
    EXPECT_FALSE(text.contains(QStringLiteral("更正")));
}

TEST_F(RunReportTest, SelectionPutsEachRunOnItsOwnPageWithItsCorrection) {
    const QString text = written({m_run, m_correction}, QString());
    // Each run begins a page with its title.
    const QString title = QStringLiteral("粘度检验报告");
    int pagesBegun = 0;
    // pdftotext ends each page with a form feed. The empty part after the last one is skipped, and
    // a page counts only if the title is the first thing on it.
    for (const QString& page : text.split(QLatin1Char('\f'), Qt::SkipEmptyParts))
        pagesBegun += page.trimmed().startsWith(title) ? 1 : 0;
    EXPECT_EQ(pagesBegun, 2);
    // Split at the title, each part is the text of one run. Any text before the first title would
    // make a third part, so a size of two also shows that the report opens with it. The size is
    // asserted because the parts are indexed below.
    const QStringList runs = text.split(title, Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2);
    // The link is printed both ways: the first run names the one that corrects it, and the second
    // gives its reason and the id of the run it corrects.
    EXPECT_TRUE(runs[0].contains(QStringLiteral("已被更正")));
    EXPECT_TRUE(runs[0].contains(m_correction.runId));
    EXPECT_TRUE(runs[0].contains(QStringLiteral("0.6432")));
    const QString& second = runs[1];
    EXPECT_TRUE(second.contains(QStringLiteral("更正原因")));
    EXPECT_TRUE(second.contains(QStringLiteral("称量错误")));
    EXPECT_TRUE(second.contains(m_run.runId));
    EXPECT_TRUE(second.contains(QStringLiteral("0.6180")));
}

// Each run's page prints its own signatures: who (full name), when (local
// time), what it means and why; a run without any prints none.
TEST_F(RunReportTest, EachRunPrintsItsOwnSignatures) {
    // Builds a signature for one run. The strings that may hold Chinese are read as UTF-8; the
    // meaning is the stored English code, which the report has to translate, such as "rejected" to
    // 拒绝.
    const auto signature = [](const RunRecord& run, const char* fullName, const char* meaning,
                              const char* reason, const char* at) {
        ChainEvent e;
        e.action = ChainEvent::kSignature;
        e.runId = run.runId;
        e.userName = QStringLiteral("wang");
        e.fullName = QString::fromUtf8(fullName);
        e.meaning = QString::fromLatin1(meaning);
        e.reason = QString::fromUtf8(reason);
        e.recordedAt = QString::fromLatin1(at);
        return e;
    };
    RunReport report({m_run, m_correction});
    // Both signatures are for m_run. The second gives a reason and the first has none, so both
    // forms are printed.
    report.setSignatures({
        signature(m_run, "王五", "reviewed", "", "2026-05-07T01:00:00.000Z"),
        signature(m_run, "赵六", "rejected", "空白过期", "2026-05-07T02:00:00.000Z"),
    });
    const QString path = m_dir.filePath(QStringLiteral("signed.pdf"));
    QString error;
    ASSERT_TRUE(report.writePdf(path, &error)) << error.toStdString();
    const QStringList pages = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    const QString& first = pages[0];
    // The expected time comes from localTimeText, so the test holds in whatever time zone it runs.
    for (const QString& piece :
         {QStringLiteral("王五"), QStringLiteral("审核"), QStringLiteral("赵六"),
          QStringLiteral("拒绝"), QStringLiteral("空白过期"),
          localTimeText(QStringLiteral("2026-05-07T02:00:00.000Z"))})
        EXPECT_TRUE(first.contains(piece)) << piece.toStdString() << "\n" << first.toStdString();
    // The correction differs from m_run in its runId, and this alone must keep the other run's
    // signatures off its page.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("王五"))) << pages[1].toStdString();
    EXPECT_FALSE(pages[1].contains(QStringLiteral("赵六")));
}

// One page per run, however much a run has to say.
TEST_F(RunReportTest, EachRunTakesOnePage) {
    // The fullest page: four failed checks, the mark of an imported run and, since m_correction is
    // in the same report, the note that it was corrected.
    RunRecord crowded = m_run;
    crowded.checks = {
        {QStringLiteral("repeatability"), false, 0.529775, QStringLiteral("0.2")},
        {QStringLiteral("relative_viscosity"), false, 2.0312, QStringLiteral("[1.2, 2)")},
        {QStringLiteral("blank_age"), false, 30.5, QStringLiteral("24")},
        {QStringLiteral("control"), false, 0.6432, QStringLiteral("0.65±0.005")}};
    crowded.imported = true;
    // A blank run made from m_run, so its sample number and checks have to be cleared.
    RunRecord blank = m_run;
    blank.mode = QStringLiteral("blank");
    blank.sample.clear();
    blank.checks.clear();
    // Six lines, which leave the least room for the run below them.
    const QString longHeader =
        QStringLiteral("华东化纤质检中心\n粘度实验室\n地址：上海市某区某路 1 号\n"
                       "电话：021-00000000\n认可编号：CNAS L0000\n第 2 版");
    // The page count equals the number of runs, save that an empty selection still gives one page.
    const struct {
        const char* what;
        std::vector<RunRecord> runs;
        QString header;
        int pages;
    } cases[] = {
        {"one run", {m_run}, QStringLiteral("粘度实验室"), 1},
        {"a run with every check failed and its correction, a long header",
         {crowded, m_correction},
         longHeader,
         2},
        {"a blank run", {blank}, QString(), 1},
        {"three runs", {m_run, blank, m_correction}, QString(), 3},
        {"no run", {}, QString(), 1},
    };
    for (const auto& c : cases) {
        RunReport report(c.runs);
        report.setHeader(c.header);
        const QString path = m_dir.filePath(QStringLiteral("pages.pdf"));
        QString error;
        ASSERT_TRUE(report.writePdf(path, &error)) << error.toStdString();
        // The report's own count is compared as well as the file's, so the two cannot drift apart.
        // It is read after writePdf, which draws the pages.
        EXPECT_EQ(report.pageCount(), c.pages) << c.what;
        EXPECT_EQ(pdfPages(path), c.pages) << c.what;
        // Nothing was cut off: the signature line closes each page.
        const QString text = pdfText(path);
        // A report without runs has a page but is not expected to have a signature line.
        if (!c.runs.empty()) {
            EXPECT_EQ(text.count(QStringLiteral("审核员")), c.pages) << c.what;
        }
    }
}

// The figures read as the report file prints them, by the report's own
// code: a PVC run's viscosity number, K value and degree of polymerisation
// with two decimals, the weight with four.
TEST_F(RunReportTest, FiguresReadAsInTheReportFile) {
    // Method 4 is PVC. The figures have more digits than are printed, so rounding shows: 304.3296
    // must read 304.33 and the weight 0.25019 must read 0.2502.
    RunRecord pvc = m_run;
    pvc.method = 4;
    pvc.blankTime = 95.004f;
    pvc.weight = 0.25019f;
    pvc.average = 137.535f;
    pvc.result = 304.3296f;
    pvc.kValue = 71.41689f;
    pvc.polymerisation = 4960.3706f;
    // The same figures in the record the report file is made from. The run's fields are optional
    // and may be dereferenced here only because each was set above.
    UnitRecord unit;
    unit.m_blankTime = *pvc.blankTime;
    unit.m_sampleWeight = *pvc.weight;
    unit.m_avgTime = *pvc.average;
    unit.m_result = *pvc.result;
    unit.m_kValue = *pvc.kValue;
    unit.m_polyDegree = *pvc.polymerisation;
    // The block is GBK bytes and has to be decoded before the Chinese labels can be matched in it.
    const QString block = fromGbk(sampleReportBlock(unit, 4, 1));
    const QString text = written({pvc}, QString());
    const struct {
        const char* reportLabel; // the report file's line
        const char* pdfLabel;    // the PDF's row
    } figures[] = {{"空白时间", "空白时间"}, {"样品重量", "样品重量"},
                   {"平均时间", "平均时间"}, {"粘数", "粘数"},
                   {"K值", "K值"},           {"平均聚合度", "平均聚合度"}};
    // Takes each figure from the report file's block and looks for the same digits in the PDF, so
    // a change of rounding in one place alone fails here.
    for (const auto& f : figures) {
        const QRegularExpressionMatch line =
            QRegularExpression(QString::fromUtf8(f.reportLabel) +
                               QStringLiteral("\\s*:\\s*([-0-9.]+)"))
                .match(block);
        ASSERT_TRUE(line.hasMatch()) << f.reportLabel << "\n" << block.toStdString();
        const QString figure = line.captured(1);
        // Between label and figure the pattern allows the rest of the line, such as a unit, and
        // one line break. The figure is escaped so that its point matches only a point.
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromUtf8(f.pdfLabel) +
                                                     QStringLiteral("[^\\n]*\\n?\\s*") +
                                                     QRegularExpression::escape(figure))))
            << f.pdfLabel << " " << figure.toStdString() << "\n"
            << text.toStdString();
    }
    // Written out as well, because the loop above would pass if both texts were rounded wrongly in
    // the same way.
    EXPECT_TRUE(text.contains(QStringLiteral("304.33")));
    EXPECT_TRUE(text.contains(QStringLiteral("4960.37")));
    EXPECT_FALSE(text.contains(QStringLiteral("304.3296")));
    // The report's terms, not others.
    for (const char* other : {"样品质量", "特性粘数"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(other))) << other;
}

// Each check's value rounded as the run's figures are, and both with units.
TEST_F(RunReportTest, ChecksShowRoundedValuesAndLimitsWithUnits) {
    // The method decides the decimals and units: a control result has four decimals and dl/g for
    // method 1, but two and mL/g for method 4. A limit without a lower end drops that side, so
    // [-inf, 2.5) reads ηr < 2.5. A check without a value shows a dash but keeps its limit.
    const struct {
        RunCheck check;
        int method;
        const char* value;
        const char* limit;
    } cases[] = {
        {{QStringLiteral("repeatability"), false, 0.529775, QStringLiteral("0.2")},
         1,
         "0.53 s",
         "±0.2 s"},
        {{QStringLiteral("relative_viscosity"), true, 1.447712, QStringLiteral("[1.2, 2)")},
         1,
         "1.4477",
         "1.2 ≤ ηr < 2"},
        {{QStringLiteral("relative_viscosity"), true, 1.447712, QStringLiteral("[-inf, 2.5)")},
         2,
         "1.4477",
         "ηr < 2.5"},
        {{QStringLiteral("blank_age"), false, 30.516667, QStringLiteral("24")},
         1,
         "30.5 小时",
         "≤ 24 小时"},
        {{QStringLiteral("blank_age"), false, std::nullopt, QStringLiteral("24")},
         1,
         "—",
         "≤ 24 小时"},
        {{QStringLiteral("control"), true, 0.643219, QStringLiteral("0.65±0.02")},
         1,
         "0.6432 dl/g",
         "0.65 ± 0.02 dl/g"},
        {{QStringLiteral("control"), true, 104.32961, QStringLiteral("104±1.5")},
         4,
         "104.33 mL/g",
         "104 ± 1.5 mL/g"},
    };
    for (const auto& c : cases) {
        // Tested first as plain functions and then in the PDF, which tells a wrong text from one
        // that is not printed.
        EXPECT_EQ(checkValueText(c.check, c.method), QString::fromUtf8(c.value))
            << c.check.name.toStdString();
        EXPECT_EQ(checkLimitText(c.check, c.method), QString::fromUtf8(c.limit))
            << c.check.name.toStdString();
        // The case's check replaces those of m_run, and the method must be set with it because the
        // units follow the method.
        RunRecord run = m_run;
        run.method = c.method;
        run.checks = {c.check};
        const QString text = written({run}, QString());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.value))) << c.value << "\n"
                                                               << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.limit))) << c.limit << "\n"
                                                               << text.toStdString();
    }
}

TEST_F(RunReportTest, FontsAreEmbedded) {
    RunReport report({m_run});
    const QString path = m_dir.filePath(QStringLiteral("fonts.pdf"));
    QString error;
    ASSERT_TRUE(report.writePdf(path, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // Searched in the raw bytes, since extracted text says nothing of fonts. A name alone could
    // refer to a font on the reader's machine; /FontFile, which also begins /FontFile2 and
    // /FontFile3, is the key to an embedded font program.
    EXPECT_TRUE(pdf.contains("NotoSansCJK")) << "the CJK font is named";
    EXPECT_TRUE(pdf.contains("/FontFile")) << "and its glyphs are in the file";
}

TEST_F(RunReportTest, AMissingFolderIsRefused) {
    RunReport report({m_run});
    QString error;
    // writePdf does not create the folders of the path. It returns false and must fill in the
    // error text.
    EXPECT_FALSE(report.writePdf(m_dir.filePath(QStringLiteral("no/such/report.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
