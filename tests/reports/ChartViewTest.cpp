// The chart widget: what it draws for a ChartData (one graph per series, the
// limits, the flagged points), the value under the pointer, zoom and pan by
// the mouse, and the three export formats.
#include "reports/ChartView.h"
#include "ReportFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

QString day(int n) {
    return QStringLiteral("2026-04-%1T12:00:00").arg(n, 2, 10, QLatin1Char('0'));
}

ChartData resultChart() {
    std::vector<RunRecord> runs;
    for (int i = 0; i < 10; ++i)
        runs.push_back(sampleRun(day(i + 1), QStringLiteral("P1"), i % 2 ? 0.81f : 0.79f));
    runs.push_back(sampleRun(day(11), QStringLiteral("P1"), 0.95f));
    // The first ten days are the baseline; the eleventh lies far beyond it.
    return ChartData::result(runs,
                             {QStringLiteral("P1"), {}, QDate(2026, 4, 1), QDate(2026, 4, 10)});
}

class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.resize(800, 500);
        m_view.setChart(resultChart());
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }
    QPoint pixelOf(const ChartPoint& p) {
        return QPoint(qRound(m_view.xAxis->coordToPixel(p.x)),
                      qRound(m_view.yAxis->coordToPixel(p.y)));
    }
    ChartView m_view;
};

TEST_F(ChartViewTest, DrawsSeriesLimitsAndFlaggedPoints) {
    // Results, five limit lines, the flagged points.
    ASSERT_EQ(m_view.graphCount(), 7);
    EXPECT_EQ(m_view.graph(0)->dataCount(), 11);
    EXPECT_EQ(m_view.graph(0)->name(), QStringLiteral("结果"));
    const QCPGraph* flags = m_view.graph(6);
    EXPECT_EQ(flags->name(), QStringLiteral("违反判异规则"));
    ASSERT_EQ(flags->dataCount(), 1);
    EXPECT_DOUBLE_EQ(flags->data()->at(0)->value, double(0.95f));
    const QImage marker = flags->scatterStyle().pixmap().toImage();
    ASSERT_FALSE(marker.isNull());
    EXPECT_EQ(marker.pixelColor(marker.rect().center()), QColor(214, 39, 40)) << "red";
    // The +3σ line lies at the limit; each ± pair has one legend entry.
    EXPECT_DOUBLE_EQ(m_view.graph(4)->data()->at(0)->value, m_view.chart().limits[3].value);
    EXPECT_EQ(m_view.legend->itemCount(), 5);
    // Every point is in sight.
    for (const ChartPoint& p : m_view.chart().series[0].points) {
        EXPECT_TRUE(m_view.xAxis->range().contains(p.x));
        EXPECT_TRUE(m_view.yAxis->range().contains(p.y));
    }
}

TEST_F(ChartViewTest, NamesThePointUnderThePointer) {
    const ChartPoint& last = m_view.chart().series[0].points.back();
    const QString text = m_view.pointText(pixelOf(last));
    EXPECT_TRUE(text.contains(QStringLiteral("0.9500"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("结果")));
    EXPECT_TRUE(m_view.pointText(pixelOf(last) + QPoint(0, 60)).isEmpty());
}

TEST_F(ChartViewTest, WheelZoomsAndDragPans) {
    const QCPRange before = m_view.xAxis->range();
    const QPoint centre = m_view.axisRect()->rect().center();
    QWheelEvent wheel(centre, m_view.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&m_view, &wheel);
    const QCPRange zoomed = m_view.xAxis->range();
    EXPECT_LT(zoomed.size(), before.size() * 0.95);

    QTest::mousePress(&m_view, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&m_view, centre + QPoint(100, 0));
    QTest::mouseRelease(&m_view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(100, 0));
    const QCPRange panned = m_view.xAxis->range();
    EXPECT_NEAR(panned.size(), zoomed.size(), zoomed.size() * 1e-9);
    EXPECT_LT(panned.lower, zoomed.lower) << "dragging right shows earlier times";
}

TEST_F(ChartViewTest, SavesPngPdfAndSvg) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray start;
    } files[] = {{"chart.png", QByteArray("\x89PNG\r\n\x1a\n")},
                 {"chart.pdf", QByteArray("%PDF-")},
                 {"chart.svg", QByteArray("<?xml")}};
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(m_view.saveTo(path, 900, 600)) << f.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(f.start)) << f.name;
        EXPECT_GT(bytes.size(), 1000) << f.name;
    }
    QFile svg(dir.filePath(QStringLiteral("chart.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
    EXPECT_FALSE(m_view.saveTo(dir.filePath(QStringLiteral("chart.bmp"))));
    EXPECT_FALSE(m_view.saveTo(dir.filePath(QStringLiteral("missing/chart.svg"))));
}

} // namespace
