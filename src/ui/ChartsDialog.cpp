/*
 * Draws one of three charts from stored runs and saves the picture. draw() reads the runs into
 * memory, lets ChartData turn them into the chosen chart with the options from the controls, and
 * gives the result to the canvas and the summary line. The canvas may be missing, in which case
 * m_view is null, a label shows the reason and both buttons are off. m_drawn records that a chart
 * has been shown, so that a change of language knows whether to draw again.
 */
#include "ui/ChartsDialog.h"

#include "reports/ChartCanvas.h"
#include "reports/ChartData.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The store is kept by reference and read on each draw, so it must outlive the dialog. The filter
// and the limits are copies, so later changes to the caller's objects have no effect here.
ChartsDialog::ChartsDialog(ResultsStore& store, const RunFilter& filter, const CheckLimits& limits,
                           QWidget* parent)
    : QDialog(parent), m_store(store), m_filter(filter), m_limits(limits) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("chartKind"));
    // retranslateUi() sets the texts by index 0, 1 and 2, so it must follow this order; the kind
    // itself is taken from the item data.
    for (ChartKind kind : {ChartKind::Blank, ChartKind::Result, ChartKind::Spread})
        m_kind->addItem(QString(), int(kind));
    m_sample = new QLineEdit(this);
    m_sample->setObjectName(QStringLiteral("sampleEdit"));
    m_prefix = new QCheckBox(this);
    m_prefix->setObjectName(QStringLiteral("prefixCheck"));
    m_useBaseline = new QCheckBox(this);
    m_useBaseline->setObjectName(QStringLiteral("useBaseline"));
    m_baselineFrom = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    m_baselineFrom->setObjectName(QStringLiteral("baselineFrom"));
    m_baselineTo = new QDateEdit(QDate::currentDate(), this);
    m_baselineTo->setObjectName(QStringLiteral("baselineTo"));
    for (QDateEdit* edit : {m_baselineFrom, m_baselineTo}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto* drawButton = m_drawButton = new QPushButton(this);
    drawButton->setObjectName(QStringLiteral("drawButton"));
    drawButton->setDefault(true);
    auto* saveButton = m_saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("chartSummary"));
    QString canvasError;
    m_view = createChartCanvas(this, &canvasError);
    // Without the chart module the dialog says why, and draws nothing.
    QWidget* canvas = m_view ? m_view->widget() : new QLabel(canvasError, this);
    canvas->setObjectName(QStringLiteral("chartView"));
    canvas->setMinimumSize(760, 420);
    // draw() and save() test m_view again, because draw() is public and can be called without the
    // button.
    drawButton->setEnabled(m_view);
    saveButton->setEnabled(m_view);

    auto* controls = new QHBoxLayout;
    controls->addWidget(m_kind);
    controls->addWidget(m_sample);
    controls->addWidget(m_prefix);
    controls->addWidget(m_useBaseline);
    controls->addWidget(m_baselineFrom);
    m_toLabel = new QLabel(this);
    controls->addWidget(m_toLabel);
    controls->addWidget(m_baselineTo);
    controls->addWidget(drawButton);
    controls->addStretch();
    controls->addWidget(saveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(canvas, 1);
    layout->addWidget(m_summary);

    // Only the result chart uses the sample and baseline controls, so they are disabled for the
    // other two kinds.
    const auto showControls = [this] {
        const bool result = ChartKind(m_kind->currentData().toInt()) == ChartKind::Result;
        for (QWidget* w : std::initializer_list<QWidget*>{m_sample, m_prefix, m_useBaseline,
                                                          m_baselineFrom, m_baselineTo})
            w->setEnabled(result);
    };
    connect(m_kind, &QComboBox::currentIndexChanged, this, showControls);
    connect(drawButton, &QPushButton::clicked, this, &ChartsDialog::draw);
    connect(saveButton, &QPushButton::clicked, this, &ChartsDialog::save);
    // The combo box got its current item before the signal was connected, so the first state has
    // to be set by a direct call.
    showControls();
    retranslateUi();
    resize(1000, 560);
}

void ChartsDialog::retranslateUi() {
    setWindowTitle(tr("结果图表"));
    m_kind->setItemText(0, tr("各管空白时间"));
    m_kind->setItemText(1, tr("产品结果控制图"));
    m_kind->setItemText(2, tr("流出时间离散"));
    m_sample->setPlaceholderText(tr("样品号"));
    m_prefix->setText(tr("按前缀"));
    m_useBaseline->setText(tr("基准期"));
    m_toLabel->setText(tr("至"));
    m_drawButton->setText(tr("绘制"));
    m_saveButton->setText(tr("保存图片..."));
}

void ChartsDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // The chart's title, axes, legend and summary are made as it is
        // drawn: a chart shown is drawn again.
        if (m_drawn)
            draw();
    }
    QDialog::changeEvent(event);
}

// The read runs within this call, hence the wait cursor. If it fails, the function returns before
// touching the canvas, the summary or m_drawn, so a chart drawn earlier stays as it was.
void ChartsDialog::draw() {
    if (!m_view)
        return;
    std::vector<RunRecord> runs;
    QString error;
    // Works on a copy, so m_filter keeps its own values. Sorting and paging are dropped because a
    // chart needs the whole selection: a filter with limit 50 and offset 100 would otherwise give
    // only the third page of runs.
    RunFilter filter = m_filter;
    filter.orderBy.clear();
    filter.newestFirst = false;
    filter.limit = -1;
    filter.offset = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = m_store.select(
        filter,
        [&](const RunRecord& r) {
            runs.push_back(r);
            return true;
        },
        &error);
    // Override cursors are stacked, so the one set above needs exactly one restore. It comes
    // before the error check so that the warning box does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!read) {
        zelvWarning(this, tr("结果库读取失败：%1").arg(error));
        return;
    }
    ChartData chart;
    switch (ChartKind(m_kind->currentData().toInt())) {
    case ChartKind::Blank:
        chart = ChartData::blank(runs);
        break;
    case ChartKind::Result: {
        // The conditional below picks the field to assign to, so the text goes into either prefix
        // or sample and the other keeps its default. The baseline dates are likewise set as a pair
        // or not at all.
        ResultChartOptions options;
        (m_prefix->isChecked() ? options.prefix : options.sample) = m_sample->text().trimmed();
        if (m_useBaseline->isChecked()) {
            options.baselineFrom = m_baselineFrom->date();
            options.baselineTo = m_baselineTo->date();
        }
        chart = ChartData::result(runs, options);
        break;
    }
    case ChartKind::Spread:
        chart = ChartData::spread(runs, m_limits);
        break;
    }
    m_view->setChart(chart);
    m_drawn = true;
    m_summary->setText(chart.summary());
}

void ChartsDialog::save() {
    if (!m_view)
        return;
    // SVG where the build has Qt SVG (not the Windows build).
    constexpr bool kSvg = ZELV_CHARTS_SVG;
    // An empty path means the user cancelled. The file type picked in the dialog is not passed on:
    // saveTo() gets the path alone.
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存图表"), tr("图表.png"),
        kSvg ? tr("PNG 图片 (*.png);;PDF 文件 (*.pdf);;SVG 图形 (*.svg)")
             : tr("PNG 图片 (*.png);;PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!m_view->saveTo(path))
        zelvWarning(this, tr("无法保存图表到 %1").arg(path));
}
