// The PDF report holds what a lab signs: the header, the sample, every flow
// time, the figures, the checks and the corrections, in Chinese, readable
// from the file's text.
#include "reports/RunReport.h"
#include "ReportFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RunReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_run =
            sampleRun(QStringLiteral("2026-05-06T07:30:00"), QStringLiteral("00004711"), 0.6432f);
        m_run.warmups = {138.11f, 137.93f};
        m_run.times = {137.52f, 137.61f, 137.47f};
        m_run.checks = {{QStringLiteral("repeatability"), true, 0.07, QStringLiteral("0.2")},
                        {QStringLiteral("blank_age"), false, 30.5, QStringLiteral("24")}};
        m_correction = m_run;
        m_correction.runId = QStringLiteral("c0ffee00-0000-4000-8000-000000000002");
        m_correction.corrects = m_run.runId;
        m_correction.correctionReason = QStringLiteral("称量错误");
        m_correction.operatorName = QStringLiteral("li");
        m_correction.weight = 0.1302f;
        m_correction.result = 0.6180f;
    }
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
        QStringLiteral("通过"),
        QStringLiteral("0.07"),
        QStringLiteral("空白时效"),
        QStringLiteral("不通过"),
        QStringLiteral("30.5"),
        QStringLiteral("检验员"),
        QStringLiteral("审核员"),
        QStringLiteral("日期"),
    };
    for (const QString& piece : expected)
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("更正")));
}

TEST_F(RunReportTest, SelectionPutsEachRunOnItsOwnPageWithItsCorrection) {
    const QString text = written({m_run, m_correction}, QString());
    // Each run begins a page with its title.
    const QString title = QStringLiteral("粘度检验报告");
    int pagesBegun = 0;
    for (const QString& page : text.split(QLatin1Char('\f'), Qt::SkipEmptyParts))
        pagesBegun += page.trimmed().startsWith(title) ? 1 : 0;
    EXPECT_EQ(pagesBegun, 2);
    const QStringList runs = text.split(title, Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[0].contains(QStringLiteral("已被更正")));
    EXPECT_TRUE(runs[0].contains(m_correction.runId));
    EXPECT_TRUE(runs[0].contains(QStringLiteral("0.6432")));
    const QString& second = runs[1];
    EXPECT_TRUE(second.contains(QStringLiteral("更正原因")));
    EXPECT_TRUE(second.contains(QStringLiteral("称量错误")));
    EXPECT_TRUE(second.contains(m_run.runId));
    EXPECT_TRUE(second.contains(QStringLiteral("0.6180")));
}

TEST_F(RunReportTest, FontsAreEmbedded) {
    RunReport report({m_run});
    const QString path = m_dir.filePath(QStringLiteral("fonts.pdf"));
    QString error;
    ASSERT_TRUE(report.writePdf(path, &error));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.contains("NotoSansCJK")) << "the CJK font is named";
    EXPECT_TRUE(pdf.contains("/FontFile")) << "and its glyphs are in the file";
}

TEST_F(RunReportTest, AMissingFolderIsRefused) {
    RunReport report({m_run});
    QString error;
    EXPECT_FALSE(report.writePdf(m_dir.filePath(QStringLiteral("no/such/report.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
