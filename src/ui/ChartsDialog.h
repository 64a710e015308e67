// The charts of the stored runs, beside the results window: the blank time
// of each tube over time, a product's result against its control limits
// (by sample number or its prefix, with a baseline period the user picks),
// or each run's flow-time spread against the repeatability limit. The runs
// are those the results window's filters select. The chart zooms and pans,
// names the point under the pointer, and is saved as PNG, PDF or SVG.
//
// Object names: chartKind, sampleEdit, prefixCheck, baselineFrom,
// baselineTo, useBaseline, drawButton, saveButton, chartView, chartSummary.
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/results/ResultsStore.h"

#include <QDialog>

class ChartCanvas;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class ChartsDialog : public QDialog {
    Q_OBJECT
public:
    ChartsDialog(ResultsStore& store, const RunFilter& filter, const CheckLimits& limits,
                 QWidget* parent = nullptr);

    // The chart, or nullptr when the chart module could not be loaded.
    ChartCanvas* view() const { return m_view; }
    // Reads the runs and draws the chosen kind.
    void draw();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Sets every text the dialog shows in the language installed.
    void retranslateUi();
    void save();

    ResultsStore& m_store;
    RunFilter m_filter;
    CheckLimits m_limits;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_sample = nullptr;
    QCheckBox* m_prefix = nullptr;
    QCheckBox* m_useBaseline = nullptr;
    QDateEdit* m_baselineFrom = nullptr;
    QDateEdit* m_baselineTo = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_toLabel = nullptr;
    QPushButton* m_drawButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    bool m_drawn = false; // a chart is shown
    ChartCanvas* m_view = nullptr;
};
