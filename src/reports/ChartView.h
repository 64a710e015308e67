// A chart on the screen and in files: draws a ChartData with QCustomPlot on a
// time axis (ChartTimeTicker), with the title above and the legend below the
// axes, the limits as dashed lines and the flagged points in red. The wheel zooms and a drag pans
// (along the time axis and the value axis); the point under the pointer is named in a tooltip. The
// same drawing is saved as PNG, PDF or SVG, so a file shows what the window shows.
#pragma once

#include "reports/ChartCanvas.h"
#include "reports/ChartData.h"

#include <qcustomplot.h>

#include <QString>

class ChartView : public QCustomPlot, public ChartCanvas {
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    // Replaces what the chart shows and fits the axes to it.
    void setChart(const ChartData& chart) override;
    const ChartData& chart() const override { return m_chart; }

    // Saves the chart as PNG, PDF or SVG, by the file name's suffix, at the
    // given size in pixels (the widget's own size when 0). False when the
    // suffix is none of these or the file could not be written.
    bool saveTo(const QString& path, int width = 0, int height = 0) override;
    bool saveSvg(const QString& path, int width = 0, int height = 0);
    // The chart as an SVG document on `device` (empty where the build has no
    // SVG); false when it cannot be written.
    bool writeSvg(QIODevice* device, int width = 0, int height = 0);

    // The text the pointer at `pos` (widget pixels) shows: the nearest
    // point's series, time and value; empty away from any point.
    QString pointText(const QPoint& pos) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ChartData m_chart;
    QCPTextElement* m_title = nullptr;
};
