// Old report files read back into runs: every kind of block, each block once
// however often its file is imported (with the run ids earlier imports gave
// it), a damaged block named and skipped, and lines no report has not held.
#include "core/results/ReportImport.h"
#include "core/text/Gbk.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// A finished run as the unit holds it, with its figures for `method`.
UnitRecord finished(int mode, int unit, int tube, int sample, std::vector<float> times, int method,
                    const char* at) {
    UnitRecord u;
    u.m_mode = mode;
    u.m_unitIndex = unit - 1;
    u.m_tubeNo = tube;
    u.m_sampleNo = sample;
    u.m_blankTime = 95.0f;
    u.m_sampleWeight = 0.25f;
    const qint64 when =
        QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate).toSecsSinceEpoch();
    takeResult(u, times.data(), int(times.size()), when);
    computeFigures(u, method);
    return u;
}

TEST(ReportImport, ReadsSampleBlankAndPvcBlocksAsTheWriterPrintsThem) {
    const UnitRecord gb =
        finished(1, 3, 8, 12, {137.5f, 138.0f, 138.5f}, kMethodGb11, "2024-12-15T09:30:00");
    const UnitRecord pvc =
        finished(1, 2, 9, 13, {137.5f, 138.0f}, kMethodPvc, "2024-12-15T09:31:00");
    const UnitRecord blank =
        finished(0, 1, 8, 0, {95.1f, 95.2f, 95.0f}, kMethodGb11, "2024-12-15T09:32:00");
    const QByteArray file = reportBlock(gb, kMethodGb11, 1) + reportBlock(pvc, kMethodPvc, 1) +
                            reportBlock(blank, kMethodGb11, 2);

    const ImportedReport imported = importReport(file, QStringLiteral("/lab/241215.txt"));
    EXPECT_TRUE(imported.skipped.isEmpty()) << imported.skipped.join(u'\n').toStdString();
    ASSERT_EQ(imported.runs.size(), 3u);

    const RunRecord& a = imported.runs[0];
    EXPECT_EQ(a.reportMinute, QStringLiteral("2024-12-15 09:30"));
    EXPECT_EQ(a.recordedAt,
              QDateTime::fromString(QStringLiteral("2024-12-15T09:30:00"), Qt::ISODate)
                  .toUTC()
                  .toString(Qt::ISODateWithMs));
    EXPECT_EQ(a.port, QStringLiteral("COM1"));
    EXPECT_EQ(a.unit, 3);
    EXPECT_EQ(a.mode, QStringLiteral("sample"));
    EXPECT_EQ(a.tube, QStringLiteral("008"));
    EXPECT_EQ(a.sample, QStringLiteral("00000012"));
    EXPECT_EQ(a.method, 0); // the three intrinsic-viscosity methods print alike
    EXPECT_EQ(a.times, (std::vector<float>{137.5f, 138.0f, 138.5f}));
    EXPECT_EQ(a.blankTime, 95.0f);
    EXPECT_EQ(a.weight, 0.25f);
    EXPECT_EQ(a.average, 138.0f);
    EXPECT_EQ(a.result, 0.3974f); // as printed, to four places
    EXPECT_TRUE(a.imported);
    EXPECT_EQ(a.endReason, RunRecord::kEndResult);
    // The file's absolute path (on Windows with the current drive).
    EXPECT_EQ(a.reportFile, QFileInfo(QStringLiteral("/lab/241215.txt")).absoluteFilePath());

    const RunRecord& b = imported.runs[1];
    EXPECT_EQ(b.method, kMethodPvc);
    EXPECT_EQ(b.result, 180.0f);
    EXPECT_EQ(b.kValue, 87.65f);
    EXPECT_EQ(b.polymerisation, 2243.31f);

    const RunRecord& c = imported.runs[2];
    EXPECT_EQ(c.mode, QStringLiteral("blank"));
    EXPECT_EQ(c.port, QStringLiteral("COM2"));
    EXPECT_TRUE(c.sample.isEmpty());
    EXPECT_FALSE(c.result);
    EXPECT_EQ(c.times, (std::vector<float>{95.1f, 95.2f, 95.0f}));
}

TEST(ReportImport, RunIdsFollowTheBlocksNotTheFileOrItsLength) {
    const UnitRecord first = finished(1, 1, 8, 1, {137.5f}, kMethodGb11, "2024-12-15T09:30:00");
    const UnitRecord second = finished(1, 2, 8, 2, {138.5f}, kMethodGb11, "2024-12-15T10:30:00");
    const QByteArray one = reportBlock(first, 1, 1);
    const QByteArray two = reportBlock(second, 1, 1);

    const auto ids = [](const QByteArray& bytes, const char* name) {
        std::vector<QString> list;
        for (const RunRecord& r : importReport(bytes, QString::fromLatin1(name)).runs)
            list.push_back(r.runId);
        return list;
    };
    const std::vector<QString> morning = ids(one, "241215.txt");
    const std::vector<QString> evening = ids(one + two, "copy of 241215.txt");
    ASSERT_EQ(morning.size(), 1u);
    ASSERT_EQ(evening.size(), 2u);
    EXPECT_EQ(evening[0], morning[0]); // the grown file adds only its new block
    EXPECT_NE(evening[1], evening[0]);
    // The same block twice in a file is two runs.
    const std::vector<QString> twice = ids(one + one, "241215.txt");
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], morning[0]);
    EXPECT_NE(twice[1], twice[0]);
}

TEST(ReportImport, ADamagedBlockIsNamedAndSkippedTheRestRead) {
    const UnitRecord good =
        finished(1, 1, 8, 1, {137.5f, 138.0f}, kMethodGb11, "2024-12-15T09:30:00");
    QByteArray damaged = reportBlock(good, 1, 1);
    damaged.replace(toGbk(QStringLiteral("测试次数: 2")), toGbk(QStringLiteral("测试次数: 3")));
    // Text before the first block belongs to no run.
    const QByteArray file = QByteArray("not a report") + damaged + reportBlock(good, 1, 1);

    const ImportedReport imported = importReport(file, QStringLiteral("241215.txt"));
    ASSERT_EQ(imported.runs.size(), 1u);
    ASSERT_EQ(imported.skipped.size(), 1);
    EXPECT_TRUE(imported.skipped[0].startsWith(QLatin1String("line 2:")))
        << imported.skipped[0].toStdString();
    EXPECT_TRUE(imported.skipped[0].contains(QLatin1String("3 flow times")))
        << imported.skipped[0].toStdString();
    EXPECT_TRUE(importReport(QByteArray("hello\r\n"), QStringLiteral("x.txt")).runs.empty());
}

TEST(ReportImport, RunIdsStayAsEarlierImportsMadeThem) {
    // A store that imported this block before holds these ids: a change in
    // how a block is read must not change them, or every block would be
    // imported a second time.
    const QByteArray block = toGbk(QStringLiteral(
        "\r\n   测定时间: 2024-12-15 09:30\r\n   通道号  : COM1- 3单元\r\n   粘度管号: 008\r\n"
        "   样品号  : 00000012\r\n   测试次数: 2\r\n   空白时间:  95.00s\r\n   样品重量: "
        "0.2500g\r\n"
        "    1------  137.50s\r\n    2------  138.00s\r\n   平均时间: 137.75s\r\n"
        "   特性粘度: 0.3969(dl/g)\r\n\r\n\r\n"));
    const ImportedReport imported = importReport(block + block, QStringLiteral("241215.txt"));
    ASSERT_EQ(imported.runs.size(), 2u) << imported.skipped.join(u'\n').toStdString();
    EXPECT_EQ(imported.runs[0].runId, QStringLiteral("6cefb3ab-daf7-5e34-ba7b-a88717197751"));
    EXPECT_EQ(imported.runs[1].runId, QStringLiteral("8bad0c6e-fd3d-5e6e-8172-d4ee16e8ec69"));
}

TEST(ReportImport, LinesAndBlocksLongerThanAReportsAreSkippedNotHeld) {
    const UnitRecord run =
        finished(1, 1, 8, 1, {137.5f, 138.0f}, kMethodGb11, "2024-12-15T09:30:00");
    const QByteArray good = reportBlock(run, kMethodGb11, 1);
    QByteArray longLine = good;
    longLine.insert(longLine.indexOf(toGbk(QStringLiteral("   粘度管号"))),
                    QByteArray(5000, 'x') + "\r\n");
    QByteArray longTail = good + QByteArray(200, ' ').append("\r\n").repeated(100);
    QByteArray runsOn = good;
    for (int i = 0; i < 100; ++i)
        runsOn += "   note\r\n";
    // A good block, then one with a line of 5000 bytes, one followed by 100
    // blank lines (it reads), one followed by 100 lines of text, a good one.
    const QByteArray file = good + longLine + longTail + runsOn + good;
    const ImportedReport imported = importReport(file, QStringLiteral("241215.txt"));
    EXPECT_EQ(imported.runs.size(), 3u);
    ASSERT_EQ(imported.skipped.size(), 2) << imported.skipped.join(u'\n').toStdString();
    EXPECT_TRUE(imported.skipped[0].startsWith(
        QStringLiteral("line 16: line 18 is longer than a report's lines")))
        << imported.skipped[0].toStdString();
    EXPECT_TRUE(imported.skipped[1].contains(QStringLiteral("longer than a report's blocks")))
        << imported.skipped[1].toStdString();
}

} // namespace
