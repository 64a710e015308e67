// The surface a chart is drawn on, and where it comes from. The drawing
// itself (ChartView, on QCustomPlot) lives in the module "zelv-charts",
// loaded the first time a window asks for a chart, so the station starts
// without the plotting library; programs that link the drawing hand their
// own factory over instead.
#pragma once

#include "reports/ChartData.h"

#include <QString>
#include <QtPlugin>

class QWidget;

class ChartCanvas {
public:
    virtual ~ChartCanvas() = default;
    // The canvas as a widget (it is one).
    virtual QWidget* widget() = 0;
    // Replaces what the chart shows and fits the axes to it.
    virtual void setChart(const ChartData& chart) = 0;
    virtual const ChartData& chart() const = 0;
    // Saves the chart as PNG, PDF or SVG by the file name's suffix; false
    // when it could not be written.
    virtual bool saveTo(const QString& path, int width = 0, int height = 0) = 0;
};

class ChartCanvasFactory {
public:
    virtual ~ChartCanvasFactory() = default;
    // A new canvas, a child of `parent`.
    virtual ChartCanvas* createCanvas(QWidget* parent) = 0;
};

#define ZELV_CHART_CANVAS_IID "org.zelv.ChartCanvasFactory/1"
Q_DECLARE_INTERFACE(ChartCanvasFactory, ZELV_CHART_CANVAS_IID)

// A new canvas, a child of `parent`: from the factory handed over, else from
// the chart module beside the program or in ../lib/zelv (where the package
// installs it). nullptr, with the reason in `error`, when there is none.
ChartCanvas* createChartCanvas(QWidget* parent, QString* error);

// Canvases come from `factory` from now on (nullptr: from the module again).
void useChartCanvasFactory(ChartCanvasFactory* factory);
// The module is looked for in `folder` only (empty: where the program looks).
void useChartModuleFolder(const QString& folder);
