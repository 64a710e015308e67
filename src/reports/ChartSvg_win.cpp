// The Windows build does without Qt SVG: charts are saved as PNG or PDF.
#include "reports/ChartView.h"

bool ChartView::writeSvg(QIODevice*, int, int) {
    return false;
}

bool ChartView::saveSvg(const QString&, int, int) {
    return false;
}
