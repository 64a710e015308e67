// The chart module: hands out ChartViews to the programs that load it.
#include "reports/ChartCanvas.h"
#include "reports/ChartView.h"

#include <QObject>

class ChartModule : public QObject, public ChartCanvasFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ZELV_CHART_CANVAS_IID)
    Q_INTERFACES(ChartCanvasFactory)

public:
    ChartCanvas* createCanvas(QWidget* parent) override { return new ChartView(parent); }
};

#include "ChartModule.moc"
