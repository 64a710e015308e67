// The chart widget: what it draws for a ChartData (one graph per series, the
// limits, the flagged points), the value under the pointer, zoom and pan by
// the mouse, and the three export formats.
#include "reports/ChartView.h"
#include "ReportFixture.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// n must stay within 1 to 30, the days of April.
QString day(int n) {
    return QStringLiteral("2026-04-%1T12:00:00").arg(n, 2, 10, QLatin1Char('0'));
}

// The baseline has a centre of 0.80 and a σ of about 0.0105, so the upper 3σ limit is near 0.832.
// The last result, 0.95, is the one flagged point the tests count on.
ChartData resultChart() {
    std::vector<RunRecord> runs;
    for (int i = 0; i < 10; ++i)
        runs.push_back(sampleRun(day(i + 1), QStringLiteral("P1"), i % 2 ? 0.81f : 0.79f));
    runs.push_back(sampleRun(day(11), QStringLiteral("P1"), 0.95f));
    // The first ten days are the baseline; the eleventh lies far beyond it.
    return ChartData::result(runs,
                             {QStringLiteral("P1"), {}, QDate(2026, 4, 1), QDate(2026, 4, 10)});
}

// The view is a member, so a QApplication must exist before a test object is constructed.
class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view.resize(800, 500);
        m_view.setChart(resultChart());
        m_view.show();
        // Pixel positions and synthetic mouse events need a window that has been laid out and
        // shown. If it does not appear, the ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
    }
    // The result holds for the current ranges and layout. After setChart or a change of range,
    // replot first, or the pixels may belong to the old picture.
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
    // Graphs follow a fixed order: 0 is the results, 1 to 5 are the limits in the order of
    // chart.limits, and 6 is the flagged points, added last.
    const QCPGraph* flags = m_view.graph(6);
    EXPECT_EQ(flags->name(), QStringLiteral("违反判异规则"));
    ASSERT_EQ(flags->dataCount(), 1);
    EXPECT_DOUBLE_EQ(flags->data()->at(0)->value, double(0.95f));
    const QImage marker = flags->scatterStyle().pixmap().toImage();
    ASSERT_FALSE(marker.isNull());
    // The marker is a pixmap, so its colour is read from the centre pixel, away from any blended
    // edge.
    EXPECT_EQ(marker.pixelColor(marker.rect().center()), QColor(214, 39, 40)) << "red";
    // The +3σ line lies at the limit; each ± pair has one legend entry.
    EXPECT_DOUBLE_EQ(m_view.graph(4)->data()->at(0)->value, m_view.chart().limits[3].value);
    // Results, centre line, 2σ pair, 3σ pair and flagged points make five entries for seven
    // graphs.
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
    // The value is shown with four decimals, so the stored float 0.95 reads 0.9500.
    EXPECT_TRUE(text.contains(QStringLiteral("0.9500"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("结果")));
    // At 60 pixels below the point the pointer is out of reach, and the text must be empty rather
    // than name the nearest point.
    EXPECT_TRUE(m_view.pointText(pixelOf(last) + QPoint(0, 60)).isEmpty());
}

TEST_F(ChartViewTest, WheelZoomsAndDragPans) {
    const QCPRange before = m_view.xAxis->range();
    const QPoint centre = m_view.axisRect()->rect().center();
    // An angle delta of 120 is one notch of a common wheel. The pixel delta stays empty, as it
    // does for a mouse without fine scrolling.
    QWheelEvent wheel(centre, m_view.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&m_view, &wheel);
    const QCPRange zoomed = m_view.xAxis->range();
    // Asks for a range at least 5% narrower, so that a rounding difference does not pass for a
    // zoom.
    EXPECT_LT(zoomed.size(), before.size() * 0.95);

    // The order is that of a real drag: the press fixes the starting point and range, and the move
    // shifts the range from there.
    QTest::mousePress(&m_view, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(&m_view, centre + QPoint(100, 0));
    QTest::mouseRelease(&m_view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(100, 0));
    const QCPRange panned = m_view.xAxis->range();
    // A pan must keep the width. The tolerance is relative because the bounds are seconds since
    // 1970, large numbers whose difference carries some rounding.
    EXPECT_NEAR(panned.size(), zoomed.size(), zoomed.size() * 1e-9);
    EXPECT_LT(panned.lower, zoomed.lower) << "dragging right shows earlier times";
}

// The legend stands below the axes, clear of every point, the newest too.
TEST_F(ChartViewTest, TheLegendHidesNoPoint) {
    std::vector<RunRecord> runs;
    // The last run spreads by 0.45 against 0.05 for the others. The newest point is thus also the
    // highest and sits towards the upper right, where a legend inside the axes could cover it.
    for (int i = 0; i < 5; ++i)
        runs.push_back(timedRun(day(i + 1), 1, {100.0f, i == 4 ? 100.9f : 100.1f}));
    const struct {
        const char* what;
        ChartData chart;
    } cases[] = {{"spread", ChartData::spread(runs, CheckLimits())}, {"result", resultChart()}};
    for (const auto& c : cases) {
        m_view.setChart(c.chart);
        // The rectangles read below are set by the layout, which replot brings up to date for the
        // new chart.
        m_view.replot();
        const QRect plot = m_view.axisRect()->rect();
        const QRect legend = m_view.legend->outerRect();
        EXPECT_FALSE(legend.intersects(plot)) << c.what;
        EXPECT_GT(legend.top(), plot.bottom()) << c.what << ": below the axes";
        EXPECT_TRUE(m_view.rect().contains(legend)) << c.what;
        for (const ChartSeries& series : c.chart.series)
            for (const ChartPoint& p : series.points) {
                // Every series is checked, so the points of the limit line in the spread chart
                // must be visible too.
                EXPECT_TRUE(plot.contains(pixelOf(p))) << c.what;
                EXPECT_FALSE(legend.contains(pixelOf(p))) << c.what;
            }
    }
}

// The time axis never shows two ticks of a day alike, whatever the span, and
// names the day under the first tick and wherever it changes.
TEST_F(ChartViewTest, TimeLabelsTellEveryTickApart) {
    const double t0 = xOf(QStringLiteral("2026-04-10T10:00:00"));
    // The spans run from seconds to years, so that the axis has to move through very different
    // tick steps. 8e6 s is about 93 days and 9.5e7 s about three years.
    const struct {
        const char* what;
        double span; // s
    } cases[] = {{"3 s", 3},           {"40 s", 40},        {"5 minutes", 300}, {"2 hours", 7200},
                 {"36 hours", 129600}, {"10 days", 864000}, {"3 months", 8e6},  {"3 years", 9.5e7}};
    const QRegularExpression date(QStringLiteral("\\d{4}-\\d\\d-\\d\\d"));
    for (const auto& c : cases) {
        m_view.xAxis->setRange(t0, t0 + c.span);
        // Ticks and labels are made during the replot; after setRange alone they would still
        // describe the previous span.
        m_view.replot();
        const QVector<double> ticks = m_view.xAxis->tickVector();
        const QVector<QString> labels = m_view.xAxis->tickVectorLabels();
        // With fewer than two labels the comparison below would prove nothing.
        ASSERT_GE(labels.size(), 2) << c.what;
        ASSERT_EQ(labels.size(), ticks.size()) << c.what;
        // Axis values are seconds since 1970, hence the factor of 1000. The day is taken in local
        // time.
        const auto dayOf = [](double x) {
            return QDateTime::fromMSecsSinceEpoch(qint64(x * 1000)).toLocalTime().date();
        };
        // Read with the date last named, every label names one tick.
        QSet<QString> read;
        // The first line of a label is joined to the date of its tick. A line reading 10:00 may
        // therefore appear on two different days, but twice on one day it collapses into a single
        // entry of the set.
        for (qsizetype i = 0; i < ticks.size(); ++i)
            read.insert(dayOf(ticks[i]).toString(Qt::ISODate) + labels[i].section('\n', 0, 0));
        EXPECT_EQ(read.size(), labels.size())
            << c.what << ": "
            << QStringList(labels.begin(), labels.end()).join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(labels.first().contains(date)) << c.what;
        // Starts at 1 because each tick is compared with the one before; the first label is
        // checked above.
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            if (dayOf(ticks[i]) != dayOf(ticks[i - 1])) {
                EXPECT_TRUE(labels[i].contains(date)) << c.what << " " << labels[i].toStdString();
            }
        }
    }
    // Runs a minute apart, as the chart fits them.
    std::vector<RunRecord> runs;
    // The minute is a single digit put after a fixed 0, so i must stay below 10. These runs fall
    // between 10:00 and 10:04.
    for (int i = 0; i < 5; ++i)
        runs.push_back(sampleRun(QStringLiteral("2026-04-10T10:0%1:00").arg(i),
                                 QStringLiteral("P1"), 0.8f + 0.01f * float(i)));
    m_view.setChart(ChartData::result(runs, {QStringLiteral("P1"), {}, {}, {}}));
    m_view.replot();
    const QVector<QString> labels = m_view.xAxis->tickVectorLabels();
    // All ticks belong to one day here, so the whole labels must differ, with no help from the
    // date.
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size())
        << QStringList(labels.begin(), labels.end()).join(QLatin1Char('|')).toStdString();
}

TEST_F(ChartViewTest, SavesPngPdfAndSvg) {
    QTemporaryDir dir;
    // The first bytes identify the format, which catches a file that has the right name but was
    // written as something else.
    const struct {
        const char* name;
        QByteArray start;
    } files[] = {{"chart.png", QByteArray("\x89PNG\r\n\x1a\n")},
                 {"chart.pdf", QByteArray("%PDF-")},
                 {"chart.svg", QByteArray("<?xml")}};
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        // The size differs from the 800 by 500 of the window, so the export is also tried at
        // dimensions of its own.
        ASSERT_TRUE(m_view.saveTo(path, 900, 600)) << f.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith(f.start)) << f.name;
        // Rules out a file that holds little more than a header.
        EXPECT_GT(bytes.size(), 1000) << f.name;
    }
    QFile svg(dir.filePath(QStringLiteral("chart.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    // The XML declaration alone would fit any XML file, so the root element is looked for as well.
    EXPECT_TRUE(svg.readAll().contains("<svg"));
    // An extension outside the three formats and a folder that does not exist must both be
    // reported by the return value.
    EXPECT_FALSE(m_view.saveTo(dir.filePath(QStringLiteral("chart.bmp"))));
    EXPECT_FALSE(m_view.saveTo(dir.filePath(QStringLiteral("missing/chart.svg"))));
}

} // namespace
