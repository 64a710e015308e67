// A chart as SVG, through Qt SVG.
#include "reports/ChartView.h"

#include <QFile>
#include <QSvgGenerator>

bool ChartView::saveSvg(const QString& path, int width, int height) {
    const int w = width > 0 ? width : this->width();
    const int h = height > 0 ? height : this->height();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QSvgGenerator generator;
    generator.setOutputDevice(&file);
    generator.setSize(QSize(w, h));
    generator.setViewBox(QRect(0, 0, w, h));
    generator.setTitle(m_chart.title);
    QCPPainter painter;
    if (!painter.begin(&generator))
        return false;
    toPainter(&painter, w, h);
    painter.end();
    file.close();
    return file.error() == QFileDevice::NoError;
}
