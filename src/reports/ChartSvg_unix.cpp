// A chart as SVG, through Qt SVG.
#include "reports/ChartView.h"

#include <QFile>
#include <QSvgGenerator>

// A width or height of zero or less falls back to the widget's own size.
bool ChartView::writeSvg(QIODevice* device, int width, int height) {
    const int w = width > 0 ? width : this->width();
    const int h = height > 0 ? height : this->height();
    QSvgGenerator generator;
    generator.setOutputDevice(device);
    generator.setSize(QSize(w, h));
    // The view box equals the size, so one SVG unit is one pixel.
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle(m_chart.title);
    QCPPainter painter;
    if (!painter.begin(&generator))
        return false;
    toPainter(&painter, w, h);
    painter.end();
    return true;
}

bool ChartView::saveSvg(const QString& path, int width, int height) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeSvg(&file, width, height))
        return false;
    // Closing flushes what is still buffered, so a failed last write shows in error() only after
    // it.
    file.close();
    return file.error() == QFileDevice::NoError;
}
