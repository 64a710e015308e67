/*
 * Turns a ChartData into QCustomPlot graphs, fits the axes to them, writes the drawing to a file
 * and names the point under the pointer. setChart keeps a copy of the data in m_chart and rebuilds
 * the graphs from it; saving and the tooltip lookup then work from that copy and the graphs
 * together. The two are tied by position: graph i belongs to series i, with the limit lines and
 * the flagged points added behind the series.
 */
#include "reports/ChartView.h"

#include "reports/ChartTimeTicker.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Distinct colours for the tubes' series, in the order the legend lists them.
const QColor kPalette[] = {QColor(31, 119, 180),  QColor(44, 160, 44),  QColor(255, 127, 14),
                           QColor(148, 103, 189), QColor(140, 86, 75),  QColor(23, 190, 207),
                           QColor(188, 189, 34),  QColor(127, 127, 127)};
// Shared by the flagged points and the control limits, and kept out of kPalette so that no series
// is drawn in it.
const QColor kFlagColour(214, 39, 40);
// The legend's entries per row under the axes.
constexpr int kLegendColumns = 6;
// How near (pixels) the pointer must be to a point to name it.
constexpr double kPickDistance = 12;
// Beyond this many points in a graph, its markers are drawn without
// antialiasing: they overlap anyway, and smooth edges cost most of the draw.
constexpr int kSmoothPointsLimit = 5000;
// The red disc of a flagged point, drawn once: blitting it is several times
// faster than filling a path per point, which tells with tens of thousands.
const QPixmap& flagMarker() {
    // Built on first use and not at program start, because a QPixmap needs the GUI application
    // object to exist.
    static const QPixmap marker = [] {
        QPixmap pixmap(9, 9);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kFlagColour);
        // The disc spans 0.5 to 8.5 in a 9 pixel square, which leaves half a pixel on each side
        // for its smooth edge.
        painter.drawEllipse(QRectF(0.5, 0.5, 8, 8));
        return pixmap;
    }();
    return marker;
}
} // namespace

ChartView::ChartView(QWidget* parent) : QCustomPlot(parent) {
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    xAxis->setTicker(QSharedPointer<ChartTimeTicker>::create());
    xAxis->setLabel(tr("时间"));

    // The title above the axes, the legend in a row of its own below them:
    // inside the axes it would hide points, at the right the newest ones.
    plotLayout()->insertRow(0);
    // The new row 0 has pushed the axes down to row 1, so the title goes into row 0 and the legend
    // into row 2.
    m_title = new QCPTextElement(this, QString(), QFont(font().family(), 11, QFont::Bold));
    plotLayout()->addElement(0, 0, m_title);
    // take() releases the legend from the inset layout without deleting it; plotLayout() owns it
    // from the next line on.
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(2, 0, legend);
    // A stretch factor near zero keeps the legend row at about the height it needs and leaves the
    // rest to the axes.
    plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(kLegendColumns);
    legend->setBorderPen(Qt::NoPen);
    legend->setMargins(QMargins(4, 0, 4, 4));
    legend->setVisible(true);
    // Without tracking, Qt sends move events only while a button is held, and the tooltip would
    // not follow a free pointer.
    setMouseTracking(true);
    setMinimumSize(320, 240);
}

void ChartView::setChart(const ChartData& chart) {
    // Copied because pointText and saveTo read the chart long after this call.
    m_chart = chart;
    clearPlottables();
    clearItems();
    m_title->setText(chart.title);
    // Set anew with each chart: a chart drawn again after the language
    // changed reads in the new one throughout.
    xAxis->setLabel(tr("时间"));
    yAxis->setLabel(chart.yLabel);

    // The extremes start the wrong way round, so xMin > xMax after the loop means that no series
    // had a point.
    double xMin = std::numeric_limits<double>::max();
    double xMax = std::numeric_limits<double>::lowest();
    // The series get their graphs first and in order, since pointText looks up graph(i) for
    // series[i]. Adding any other graph before this loop would make the tooltip name the wrong
    // series. The palette has eight colours, so series 8 takes the colour of series 0 again.
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
        const ChartSeries& series = chart.series[s];
        QCPGraph* graph = addGraph();
        graph->setName(series.name);
        const QColor colour =
            series.reference ? QColor(Qt::darkGray) : kPalette[s % std::size(kPalette)];
        QPen pen(colour);
        pen.setWidthF(1.0);
        QVector<double> keys;
        QVector<double> values;
        keys.reserve(qsizetype(series.points.size()));
        values.reserve(qsizetype(series.points.size()));
        for (const ChartPoint& p : series.points) {
            keys << p.x;
            values << p.y;
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
        }
        // The last argument promises that the keys are already ascending, so QCustomPlot does not
        // sort them. The points of a series must therefore come in time order; the search in
        // pointText relies on it too.
        graph->setData(keys, values, true);
        graph->setAntialiasedScatters(keys.size() <= kSmoothPointsLimit);
        switch (series.style) {
        case ChartSeries::Style::LineAndPoints:
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, 4));
            break;
        case ChartSeries::Style::Points:
            graph->setLineStyle(QCPGraph::lsNone);
            graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, colour, 5));
            break;
        case ChartSeries::Style::Step:
            // Each value holds until the next point, where the line steps to the new one.
            graph->setLineStyle(QCPGraph::lsStepLeft);
            pen.setStyle(Qt::DashLine);
            break;
        }
        // Set after the switch so that the dashes chosen for a step line are included.
        graph->setPen(pen);
    }
    if (xMin > xMax) { // nothing to show: today
        xMax = double(QDateTime::currentSecsSinceEpoch());
        xMin = xMax - 86400;
    } else if (xMin == xMax) {
        // A single moment has no width to scale, so it gets an hour on either side: x = 10000
        // gives 6400 to 13600, and the 5 % widening below makes that 6220 to 13780.
        xMin -= 3600;
        xMax += 3600;
    }

    // The name of a limit other than the centre line must open with its sign, because the first
    // character is replaced: "+2σ" is listed as "±2σ".
    for (const ChartLimit& limit : chart.limits) {
        QCPGraph* line = addGraph();
        line->setName(limit.name);
        // A Sigma limit shares the green of the centre line and differs from it by its dashes.
        QPen pen(limit.role == ChartLimit::Role::Control   ? kFlagColour
                 : limit.role == ChartLimit::Role::Warning ? QColor(230, 150, 0)
                                                           : QColor(Qt::darkGreen));
        pen.setStyle(limit.role == ChartLimit::Role::Centre ? Qt::SolidLine : Qt::DashLine);
        line->setPen(pen);
        // Two points are enough for a horizontal line. As a graph, the limit also counts in
        // rescaleAxes, so it stays in view even when the runs lie far from it.
        line->setData({xMin, xMax}, {limit.value, limit.value}, true);
        // A pair of limits (+2σ, −2σ) needs one legend entry.
        if (limit.name.startsWith(QLatin1Char('-')))
            line->removeFromLegend();
        else if (limit.role != ChartLimit::Role::Centre)
            line->setName(QStringLiteral("±") + limit.name.mid(1));
    }

    if (!chart.flagged.empty()) {
        QCPGraph* flags = addGraph();
        flags->setName(chart.kind == ChartKind::Result ? tr("违反判异规则") : tr("超出重复性限"));
        flags->setLineStyle(QCPGraph::lsNone);
        flags->setScatterStyle(QCPScatterStyle(flagMarker()));
        QVector<double> keys;
        QVector<double> values;
        for (const FlaggedPoint& f : chart.flagged) {
            // The indices are used unchecked, so a flagged point must refer to a series and a
            // point of this same chart.
            const ChartPoint& p = chart.series[std::size_t(f.series)].points[std::size_t(f.index)];
            keys << p.x;
            values << p.y;
        }
        flags->setData(keys, values, true);
    }

    // This fits both axes, but only the value axis keeps the result; the time axis is set from
    // xMin and xMax next, which also covers a chart without points.
    rescaleAxes();
    xAxis->setRange(xMin, xMax);
    xAxis->scaleRange(1.05, xAxis->range().center());
    yAxis->scaleRange(1.15, yAxis->range().center());
    replot();
}

bool ChartView::saveTo(const QString& path, int width, int height) {
    // Lower case makes "Chart.PNG" and "chart.png" save alike.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return savePng(path, width, height);
    if (suffix == QLatin1String("pdf"))
        return savePdf(path, width, height, QCP::epNoCosmetic, QStringLiteral("zelv"),
                       m_chart.title);
    if (suffix == QLatin1String("svg"))
        return saveSvg(path, width, height);
    return false;
}

QString ChartView::pointText(const QPoint& pos) const {
    // Starting at the limit makes one comparison do both jobs: a point must be nearer than 12
    // pixels and nearer than the best so far. On a tie the earlier series wins.
    double best = kPickDistance;
    QString text;
    for (std::size_t s = 0; s < m_chart.series.size() && int(s) < graphCount(); ++s) {
        const QCPGraph* g = graph(int(s));
        const auto& data = *g->data();
        if (data.isEmpty())
            continue;
        const double key = xAxis->pixelToCoord(pos.x());
        // Twelve pixels expressed in seconds at the current zoom. It narrows the search to a strip
        // around the pointer, so a move does not measure the distance to every point.
        const double keyTolerance = std::abs(xAxis->pixelToCoord(pos.x() + kPickDistance) - key);
        // The range found may include a neighbour just outside the strip; the distance test below
        // drops it.
        auto it = data.findBegin(key - keyTolerance);
        const auto end = data.findEnd(key + keyTolerance);
        for (; it != end; ++it) {
            const double dx = xAxis->coordToPixel(it->key) - pos.x();
            const double dy = yAxis->coordToPixel(it->value) - pos.y();
            const double d = std::hypot(dx, dy);
            if (d < best) {
                best = d;
                const QDateTime time =
                    QDateTime::fromMSecsSinceEpoch(qint64(std::llround(it->key * 1000)));
                text = QStringLiteral("%1\n%2\n%3")
                           .arg(m_chart.series[s].name,
                                time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                QString::number(it->value, 'f', 4));
            }
        }
    }
    return text;
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    // The base class goes first, because dragging the axes depends on it.
    QCustomPlot::mouseMoveEvent(event);
    const QString text = pointText(event->position().toPoint());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}
