/*
 * Shows stored runs in a filtered table beside an HTML page of the current run, and exports,
 * charts, prints or signs them. The filter widgets feed applyFilter(), which hands a new filter to
 * the table model; the model's signals in turn refresh the count and the column widths, and a
 * change of row refreshes the details. Review widgets exist only for a store with accounts, so
 * code touching them tests for that first. Signing needs a signer without a refusal and a
 * recorder, both supplied from outside; signatures go to the recorder, whose signals later bring
 * the table up to date.
 */
#include "ui/ResultsWindow.h"

#include "core/accounts/SignInChecker.h"
#include "core/results/OutputFile.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/RunExport.h"
#include "core/settings/StationSettings.h"
#include "reports/RunReport.h"
#include "ui/ChartsDialog.h"
#include "ui/MessageBox.h"
#include "ui/ResultsTableModel.h"
#include "ui/SignDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Differs from the table's cells, which stay empty: the details page shows a dash for a missing
// figure.
QString cell(const std::optional<float>& value, int decimals) {
    return value ? QString::number(double(*value), 'f', decimals) : QStringLiteral("—");
}

// Joined with a full-width space, which HTML does not collapse as it does a run of ordinary ones.
QString timesRow(const std::vector<float>& times) {
    QStringList texts;
    for (float t : times)
        texts << figureText(ReportFigure::FlowTime, t);
    return texts.isEmpty() ? QStringLiteral("—") : texts.join(QStringLiteral("　"));
}

// The size the window asks for where the screen has room.
constexpr QSize kPreferredSize(1320, 640);

// The encodings offered for an export, with what each is for.
const std::pair<const char*, const char*> kEncodings[] = {
    {"utf-8-bom", QT_TRANSLATE_NOOP("ResultsWindow", "UTF-8（带BOM，电子表格用）")},
    {"utf-8", "UTF-8"},
    {"gbk", QT_TRANSLATE_NOOP("ResultsWindow", "GBK（中文旧程序用）")},
};
} // namespace

// Builds the page from its arguments alone, without asking the store. Texts that come from a run
// or a signature are escaped before they enter the HTML, so a "<" in a reason or a sample name
// shows as typed. A new line of the page must do the same.
QString runDetailsHtml(const RunRecord& run, const std::vector<RunRecord>& corrections,
                       const std::vector<ChainEvent>& signatures) {
    const bool sample = run.mode == QLatin1String("sample");
    QString html = QStringLiteral("<h3>%1</h3><table cellspacing=4>")
                       .arg(ResultsWindow::tr("%1 %2 单元 %3")
                                .arg(shownTimeText(run.recordedAt), run.port)
                                .arg(run.unit)
                                .toHtmlEscaped());
    // Escapes the value but not the label, so a label must be a fixed text and never something
    // read from a run.
    const auto row = [&html](const QString& label, const QString& value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(label, value.toHtmlEscaped());
    };
    row(ResultsWindow::tr("测定方法"), methodName(run.method));
    row(ResultsWindow::tr("模式"), sample ? ResultsWindow::tr("样品") : ResultsWindow::tr("空白"));
    row(ResultsWindow::tr("粘度管号"), run.tube);
    // A blank run has no sample number, blank time or weight to show, and further down no
    // viscosity figures.
    if (sample) {
        row(ResultsWindow::tr("样品号"), run.sample);
        row(ResultsWindow::tr("空白时间(s)"), figureText(ReportFigure::BlankTime, run.blankTime));
        row(ResultsWindow::tr("样品重量(g)"), figureText(ReportFigure::SampleWeight, run.weight));
    }
    row(ResultsWindow::tr("预热时间(s)"), timesRow(run.warmups));
    row(ResultsWindow::tr("测定时间(s)"), timesRow(run.times));
    row(ResultsWindow::tr("平均时间(s)"), figureText(ReportFigure::FlowTime, run.average));
    if (sample) {
        row(ResultsWindow::tr("相对粘度"), cell(run.relativeViscosity, 4));
        row(resultName(run.method), figureText(resultFigure(run.method), run.result));
        // These two figures are listed just for methods whose result is a viscosity number; with
        // other methods the rows are left out rather than shown with dashes.
        if (resultFigure(run.method) == ReportFigure::ViscosityNumber) {
            row(ResultsWindow::tr("K值"), figureText(ReportFigure::KValue, run.kValue));
            row(ResultsWindow::tr("平均聚合度"),
                figureText(ReportFigure::PolyDegree, run.polymerisation));
        }
    }
    row(ResultsWindow::tr("结束"), endReasonText(run.endReason));
    row(ResultsWindow::tr("报告文件"),
        run.reportFile.isEmpty() ? QStringLiteral("—")
                                 : run.reportFile + QStringLiteral("  ") + run.reportMinute);
    row(ResultsWindow::tr("操作员"), run.operatorName);
    row(ResultsWindow::tr("工作站"), run.host + QStringLiteral("  ") + run.programVersion);
    if (run.imported)
        row(ResultsWindow::tr("来源"), ResultsWindow::tr("由旧报告文件导入"));
    if (!run.corrects.isEmpty())
        row(ResultsWindow::tr("更正"),
            ResultsWindow::tr("更正 %1：%2").arg(run.corrects, run.correctionReason));
    row(ResultsWindow::tr("编号"), run.runId);
    html += QStringLiteral("</table>");
    if (!run.checks.empty()) {
        // Each check takes one row with its name, verdict in green or red, measured value and
        // limit. The value and limit texts depend on the run's method.
        html += QStringLiteral("<h4>%1</h4><table cellspacing=4>").arg(ResultsWindow::tr("检验"));
        for (const RunCheck& c : run.checks)
            html += QStringLiteral(
                        "<tr><td>%1</td><td style='color:%2'>%3</td><td>%4</td><td>%5</td></tr>")
                        .arg(checkName(c.name).toHtmlEscaped(),
                             c.ok ? QStringLiteral("#006000") : QStringLiteral("#c00000"),
                             c.ok ? ResultsWindow::tr("合格") : ResultsWindow::tr("不合格"),
                             checkValueText(c, run.method).toHtmlEscaped(),
                             ResultsWindow::tr("限 %1")
                                 .arg(checkLimitText(c, run.method))
                                 .toHtmlEscaped());
        html += QStringLiteral("</table>");
    }
    if (!corrections.empty()) {
        html += QStringLiteral("<h4>%1</h4><ul>").arg(ResultsWindow::tr("更正记录"));
        // The figure is chosen by the correcting run's own method, not by that of the run on the
        // page.
        for (const RunRecord& c : corrections)
            html +=
                QStringLiteral("<li>%1</li>")
                    .arg(ResultsWindow::tr("%1 %2：%3（结果 %4）")
                             .arg(shownTimeText(c.recordedAt), c.operatorName, c.correctionReason,
                                  figureText(resultFigure(c.method), c.result))
                             .toHtmlEscaped());
        html += QStringLiteral("</ul>");
    }
    if (!signatures.empty()) {
        html += QStringLiteral("<h4>%1</h4><ul>").arg(ResultsWindow::tr("签名"));
        for (const ChainEvent& signature : signatures) {
            const QString time = shownTimeText(signature.recordedAt);
            const QString meaning = meaningText(signature.meaning);
            // The form with a colon is used only when a reason was given, so no line ends in an
            // empty colon.
            const QString line =
                signature.reason.isEmpty()
                    ? QStringLiteral("%1 %2 %3").arg(signature.fullName, time, meaning)
                    : ResultsWindow::tr("%1 %2 %3：%4")
                          .arg(signature.fullName, time, meaning, signature.reason);
            html += QStringLiteral("<li>%1</li>").arg(line.toHtmlEscaped());
        }
        html += QStringLiteral("</ul>");
    }
    return html;
}

// The order matters here. Signals are connected before the store opens, so the first page already
// updates the count and columns, and a failed first read raises its box. The review widgets come
// after opening, because only then is it known whether the store has accounts. Texts come last,
// since retranslateUi() also fills the review widgets.
ResultsWindow::ResultsWindow(const QString& storeUrl, StationSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings) {
    // The window deletes itself when closed, so a pointer kept elsewhere must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_model = new ResultsTableModel(this);

    m_useDates = new QCheckBox(this);
    m_useDates->setObjectName(QStringLiteral("useDates"));
    // The range starts as the last 30 days, but it stays disabled and without effect until the
    // date box is ticked.
    m_from = new QDateEdit(QDate::currentDate().addDays(-30), this);
    m_from->setObjectName(QStringLiteral("fromDate"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("toDate"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    m_tube = new QLineEdit(this);
    m_tube->setObjectName(QStringLiteral("tubeFilter"));
    m_sample = new QLineEdit(this);
    m_sample->setObjectName(QStringLiteral("sampleFilter"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unitFilter"));
    // Items are added without text, which retranslateUi() supplies. The unit number is kept as
    // item data and equals the item's index, which retranslateUi() relies on.
    for (int unit = 0; unit <= 6; ++unit)
        m_unit->addItem(QString(), unit); // 0: all
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeFilter"));
    // The data are the stored mode names, independent of the language; the empty one stands for
    // both modes.
    for (const QString& mode : {QString(), QStringLiteral("sample"), QStringLiteral("blank")})
        m_mode->addItem(QString(), mode);
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("methodFilter"));
    // Same scheme as the units: index and data are the method number.
    for (int method = 0; method <= 4; ++method)
        m_method->addItem(QString(), method); // 0: all
    m_failedOnly = new QCheckBox(this);
    m_failedOnly->setObjectName(QStringLiteral("failedOnly"));

    auto* exportButton = m_exportButton = new QPushButton(this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* chartButton = m_chartButton = new QPushButton(this);
    chartButton->setObjectName(QStringLiteral("chartButton"));
    auto* pdfButton = m_pdfButton = new QPushButton(this);
    pdfButton->setObjectName(QStringLiteral("pdfButton"));
    auto* printButton = m_printButton = new QPushButton(this);
    printButton->setObjectName(QStringLiteral("printButton"));
    auto* limsButton = new QPushButton(this);
    limsButton->setObjectName(QStringLiteral("limsButton"));
    m_limsButton = limsButton;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLabel"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_useDates);
    filters->addWidget(m_from);
    m_toLabel = new QLabel(this);
    filters->addWidget(m_toLabel);
    filters->addWidget(m_to);
    filters->addWidget(m_tube);
    filters->addWidget(m_sample);
    filters->addWidget(m_unit);
    filters->addWidget(m_mode);
    filters->addWidget(m_method);
    filters->addWidget(m_failedOnly);
    filters->addStretch();

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("runTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Turning sorting on makes the view call the model's sort(). At this point no store is open,
    // so that merely sets the order and reads nothing.
    m_table->setSortingEnabled(true);
    m_table->horizontalHeader()->setSortIndicator(ResultsTableModel::Time, Qt::DescendingOrder);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_details = new QTextBrowser(this);
    m_details->setObjectName(QStringLiteral("runDetails"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_table);
    split->addWidget(m_details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({900, 380});

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(chartButton);
    bottom->addWidget(pdfButton);
    bottom->addWidget(printButton);
    bottom->addWidget(limsButton);
    bottom->addWidget(exportButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    // Comes after the layout is filled, so a restored or computed size is applied to a window
    // whose contents are in place.
    placeOnScreen();

    // Typed filters apply once the typing pauses; the others at once.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(300);
    connect(m_typing, &QTimer::timeout, this, &ResultsWindow::applyFilter);
    // Every keystroke starts the 300 ms wait again, so typing a four-digit tube number quickly
    // costs one query instead of four.
    for (QLineEdit* edit : {m_tube, m_sample})
        connect(edit, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    // The date fields matter only while the box is ticked; toggling it applies the filter at once,
    // since the range begins or ceases to count.
    connect(m_useDates, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        applyFilter();
    });
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &ResultsWindow::applyFilter);
    for (QComboBox* box : {m_unit, m_mode, m_method})
        connect(box, &QComboBox::currentIndexChanged, this, &ResultsWindow::applyFilter);
    connect(m_failedOnly, &QCheckBox::toggled, this, &ResultsWindow::applyFilter);
    // setModel() gave the table a new selection model, so this connection has to come after it;
    // one made earlier would watch the replaced object.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ResultsWindow::showDetails);
    // Both signals are needed: the reset shows the emptied table, and the insertion that follows
    // shows the count read in between.
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultsWindow::showCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ResultsWindow::showCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ResultsWindow::fitColumns);
    connect(m_model, &ResultsTableModel::failed, this, [this](const QString& reason) {
        zelvWarning(this, tr("结果库读取失败：%1").arg(reason));
    });
    connect(exportButton, &QPushButton::clicked, this, &ResultsWindow::onExport);
    connect(limsButton, &QPushButton::clicked, this, &ResultsWindow::onDropFolder);
    connect(chartButton, &QPushButton::clicked, this, [this] {
        // store() dereferences the model's store, which does not exist after a failed open.
        if (!m_model->isOpen())
            return;
        auto* charts =
            new ChartsDialog(m_model->store(), m_model->filter(), m_settings.checkLimits, this);
        charts->show();
        charts->draw();
    });
    connect(pdfButton, &QPushButton::clicked, this, &ResultsWindow::onPdf);
    connect(printButton, &QPushButton::clicked, this, &ResultsWindow::onPrint);

    // The result is not tested here: without a store the table stays empty, and showCount() puts
    // the reason where the count would be.
    m_model->open(storeUrl, &m_openError);
    if (m_model->reviewShown())
        addReview(storeUrl, filters, bottom);
    retranslateUi();
}

// Sets the texts both at the start and on a language change. Only item texts are replaced, never
// items or their data, so the chosen filters stay and no query is caused by it.
void ResultsWindow::retranslateUi() {
    setWindowTitle(tr("结果查询"));
    m_useDates->setText(tr("日期"));
    m_toLabel->setText(tr("至"));
    m_tube->setPlaceholderText(tr("管号"));
    m_sample->setPlaceholderText(tr("样品号"));
    m_unit->setItemText(0, tr("全部单元"));
    for (int unit = 1; unit <= 6; ++unit)
        m_unit->setItemText(unit, tr("单元 %1").arg(unit));
    m_mode->setItemText(0, tr("全部模式"));
    m_mode->setItemText(1, tr("样品"));
    m_mode->setItemText(2, tr("空白"));
    m_method->setItemText(0, tr("全部方法"));
    for (int method = 1; method <= 4; ++method)
        m_method->setItemText(method, methodName(method));
    m_failedOnly->setText(tr("仅检验不合格"));
    m_exportButton->setText(tr("导出..."));
    m_chartButton->setText(tr("图表..."));
    m_pdfButton->setText(tr("PDF 报告..."));
    m_printButton->setText(tr("打印..."));
    m_limsButton->setText(tr("LIMS 目录..."));
    // Null for a store without accounts; the other review widgets are then missing too.
    if (m_reviewFilter) {
        m_reviewLabel->setText(tr("审核状态"));
        m_reviewFilter->setItemText(0, tr("全部"));
        for (int i = 1; i < m_reviewFilter->count(); ++i)
            m_reviewFilter->setItemText(i, reviewStateName(m_reviewFilter->itemData(i).toString()));
        // Must keep the order of the commands in addReview(): button, menu entry and meaning are
        // matched by index alone.
        const Meaning meanings[] = {Meaning::Reviewed, Meaning::Approved, Meaning::Rejected};
        const QList<QAction*> actions = m_signMenu->actions();
        for (std::size_t i = 0; i < m_signButtons.size(); ++i) {
            m_signButtons[i]->setText(meaningCommandText(meanings[i]) + QStringLiteral("..."));
            actions[qsizetype(i)]->setText(m_signButtons[i]->text());
        }
        // The tooltips and the pending line hold translated text as well, so they are built again
        // from the remembered state.
        updateSignCommands();
        showPending(m_pendingCount);
    }
    showCount();
    m_model->retranslate();
    fitColumns();
    // The details page is finished HTML and has to be generated anew to change language.
    showDetails();
}

void ResultsWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Adds what signing needs to the window the constructor has built. It counts on the item order in
// both rows: the filter row ends in a stretch, and the bottom row begins with the count and a
// stretch. A change of either layout has to be followed here.
void ResultsWindow::addReview(const QString& storeUrl, QHBoxLayout* filters, QHBoxLayout* bottom) {
    m_checker = new SignInChecker(storeUrl, SignInPolicy::fromProfile(m_settings), this);

    m_reviewFilter = new QComboBox(this);
    m_reviewFilter->setObjectName(QStringLiteral("reviewFilter"));
    m_reviewFilter->addItem(QString(), QString()); // all
    for (const QString& state : reviewStateNames())
        m_reviewFilter->addItem(QString(), state);
    m_reviewLabel = new QLabel(this);
    // Before the stretch that ends the row.
    filters->insertWidget(filters->count() - 1, m_reviewLabel);
    // The stretch is last again after the label went in, so the same index puts the box between
    // label and stretch.
    filters->insertWidget(filters->count() - 1, m_reviewFilter);
    connect(m_reviewFilter, &QComboBox::currentIndexChanged, this, &ResultsWindow::applyFilter);

    // Several runs can be signed in one go; without the review column the table allows a single
    // row.
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The state is the last column: stretched, a narrow table would cut it
    // short ("已批准（已…"); at its own width the table scrolls instead.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pending = new QLabel(this);
    m_pending->setObjectName(QStringLiteral("pendingLabel"));
    m_pending->hide();
    // Goes between the count (0) and the stretch, which moves to 2; the sign buttons then start at
    // 3.
    bottom->insertWidget(1, m_pending);

    const std::pair<Meaning, const char*> commands[] = {{Meaning::Reviewed, "reviewButton"},
                                                        {Meaning::Approved, "approveButton"},
                                                        {Meaning::Rejected, "rejectButton"}};
    auto* menu = m_signMenu = new QMenu(this);
    menu->setToolTipsVisible(true);
    // After the count, the pending line and the stretch.
    int at = 3;
    for (std::size_t i = 0; i < m_signButtons.size(); ++i) {
        const Meaning meaning = commands[i].first;
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(commands[i].second));
        bottom->insertWidget(at++, button);
        m_signButtons[i] = button;
        // The meaning is captured by value, because the loop variable is gone when the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, meaning] { onSign(meaning); });
        QAction* action = menu->addAction(QString());
        connect(action, &QAction::triggered, this, [this, meaning] { onSign(meaning); });
    }
    // The menu entries take their state from the buttons just before the menu opens, so
    // updateSignCommands() needs to care for the buttons alone. The position arrives in viewport
    // coordinates and is mapped from there.
    connect(m_table, &QTableView::customContextMenuRequested, this, [this, menu](QPoint at) {
        const QList<QAction*> actions = menu->actions();
        for (std::size_t i = 0; i < m_signButtons.size(); ++i) {
            actions[qsizetype(i)]->setEnabled(m_signButtons[i]->isEnabled());
            actions[qsizetype(i)]->setToolTip(m_signButtons[i]->toolTip());
        }
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
}

ResultsWindow::~ResultsWindow() = default;

// Prefers the saved geometry; without a usable one it centres a default size on the parent's
// screen, or on the primary screen when there is no parent.
void ResultsWindow::placeOnScreen() {
    const QByteArray saved = m_settings.profileValue(kGeometryKey).toByteArray();
    // restoreGeometry() brings a place saved on a larger or another screen
    // back onto this one.
    if (!saved.isEmpty() && restoreGeometry(saved))
        return;
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the frame the window system puts round it.
    const QRect available = screen->availableGeometry().adjusted(0, 0, -16, -40);
    // Takes the preferred size, capped at 90% of the width and 80% of the height. An available
    // area of 1024 by 768 shrinks to 1008 by 728 and gives 907 by 582; one of 1920 by 1080 has
    // room for the full 1320 by 640.
    const QSize size(std::min(kPreferredSize.width(), available.width() * 9 / 10),
                     std::min(kPreferredSize.height(), available.height() * 8 / 10));
    resize(size);
    move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void ResultsWindow::fitColumns() {
    // The header measures its columns when the table is read anew, not when
    // rows are added to it: the first runs into an empty table, or a run the
    // recorder adds, would otherwise show cut short ("202…", "COM…").
    m_table->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

// Takes one of three situations: a name, a refusal with its reason, or neither, which sets
// m_needSignIn. The commands are updated at once, so the buttons never show the state of the
// previous signer.
void ResultsWindow::setSigner(const QString& userName, const QString& refusal) {
    m_signer = userName;
    m_needSignIn = userName.isEmpty() && refusal.isEmpty();
    m_signRefusal = refusal;
    updateSignCommands();
}

// May be called again with another recorder or with null, which detaches the present one. The old
// connections are cut first; otherwise two recorders would both write to the pending line.
void ResultsWindow::setRecorder(ResultsRecorder* recorder) {
    // Only the window's own connections: the station connects the recorder's
    // runs to the window as well.
    for (const QMetaObject::Connection& connection : m_recorderConnections)
        disconnect(connection);
    m_recorderConnections.clear();
    m_recorder = recorder;
    if (recorder && m_model->reviewShown()) {
        m_recorderConnections << connect(recorder, &ResultsRecorder::eventsWaitingChanged, this,
                                         &ResultsWindow::showPending);
        m_recorderConnections << connect(recorder, &ResultsRecorder::eventDelivered, this,
                                         &ResultsWindow::onEventDelivered);
        m_recorderConnections << connect(
            recorder, &ResultsRecorder::eventRefused, this,
            [this](const ChainEvent& event, const QString& reason) {
                // The recorder reports other kinds of events too; only a refused signature
                // concerns this window.
                if (event.action != ChainEvent::kSignature)
                    return;
                zelvWarning(this, tr("结果库拒绝了%1对运行 %2 的%3签名：%4")
                                      .arg(event.fullName, event.runId, meaningText(event.meaning),
                                           reason));
                m_model->refreshReview();
            });
        // Signatures may already be waiting when the recorder is attached, and the signal tells
        // only of later changes.
        showPending(recorder->waitingEvents());
    }
    updateSignCommands();
}

// Enables the buttons when nothing speaks against signing, and otherwise gives the reason as their
// tooltip. A refusal from signRefusal() takes precedence over the missing recorder.
void ResultsWindow::updateSignCommands() {
    if (!m_model->reviewShown())
        return;
    QString refusal = signRefusal();
    if (refusal.isEmpty() && !m_recorder)
        refusal = tr("结果记录未启用，无法签名");
    for (QPushButton* button : m_signButtons) {
        button->setEnabled(refusal.isEmpty());
        button->setToolTip(refusal);
    }
}

// The selection model gives the rows in no promised order, so they are sorted to match the table
// from top to bottom; the sign dialog gets the ids in that order.
QStringList ResultsWindow::chosenRunIds() const {
    QList<QModelIndex> rows = m_table->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList ids;
    for (const QModelIndex& index : rows)
        if (const RunRecord* run = m_model->runAt(index.row()))
            ids << run->runId;
    return ids;
}

void ResultsWindow::onSign(Meaning meaning) {
    // Tested again although the buttons are disabled in these cases: the context menu copies their
    // state when it opens, and that may change while it stays open.
    if (!m_checker || !m_recorder || !signRefusal().isEmpty())
        return;
    const QStringList runIds = chosenRunIds();
    if (runIds.isEmpty()) {
        zelvMessageBox(this, tr("签名"), tr("请先在表中选择要签名的运行。"),
                       QMessageBox::Information);
        return;
    }
    // The runs that failed a check, as the box lists them.
    std::vector<SignDialog::FailedRun> failedRuns;
    // Reads the selection a second time for the failed checks. A run without failed checks is left
    // out, so the list may be shorter than runIds, or empty.
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows()) {
        const RunRecord* run = m_model->runAt(index.row());
        if (!run)
            continue;
        QStringList failed;
        for (const RunCheck& check : run->checks)
            if (!check.ok)
                failed << checkFailureLine(check);
        if (!failed.isEmpty())
            failedRuns.push_back({run->runId, failed});
    }
    // The selection is unsorted here too; ordering by the position in runIds lets both lists run
    // the same way.
    std::sort(failedRuns.begin(), failedRuns.end(),
              [&runIds](const SignDialog::FailedRun& a, const SignDialog::FailedRun& b) {
                  return runIds.indexOf(a.runId) < runIds.indexOf(b.runId);
              });
    // The dialog gets run ids rather than rows, because new runs can shift the rows while it is
    // open.
    auto* dialog = new SignDialog(*m_checker, m_signer, meaning, runIds, this, failedRuns);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // The recorder is tested when the dialog is accepted, not when it opens: open() returns at
        // once, and setRecorder() may have detached the recorder in the meantime.
        if (m_recorder && !dialog->signatures().empty())
            m_recorder->recordEvents(dialog->signatures());
    });
    dialog->open();
}

// The count is stored even without the label, and retranslateUi() uses it to build the line again.
// At zero the line is hidden.
void ResultsWindow::showPending(int count) {
    m_pendingCount = count;
    if (!m_pending)
        return;
    m_pending->setText(tr("%n 个签名待写入结果库", nullptr, count));
    m_pending->setVisible(count > 0);
}

void ResultsWindow::onEventDelivered(const ChainEvent& event) {
    if (event.action != ChainEvent::kSignature)
        return;
    // The state is read back from the store rather than worked out from the event, so the table
    // shows what the store holds.
    m_model->refreshReview();
    // The details are rebuilt only when they show the signed run; rebuilding for another run would
    // needlessly lose the reader's scroll position. Without a current row the row is -1 and
    // runAt() gives null.
    if (const RunRecord* run = m_model->runAt(m_table->currentIndex().row());
        run && run->runId == event.runId)
        showDetails();
}

// Gives an empty list for a store without accounts or one that is not open. A read error is not
// reported; the list then holds the signatures read before it.
std::vector<ChainEvent> ResultsWindow::signaturesOf(const QString& runId) {
    std::vector<ChainEvent> signatures;
    if (!m_model->reviewShown() || !m_model->isOpen())
        return signatures;
    EventFilter filter;
    filter.runId = runId;
    filter.actions = {ChainEvent::kSignature};
    QString error;
    m_model->store().selectEvents(
        filter,
        [&](const ChainEvent& event) {
            // Returning true asks the store to go on with the next event.
            signatures.push_back(event);
            return true;
        },
        &error);
    return signatures;
}

// An empty reason enables the button and clears its tooltip; any other disables it and tells why.
void ResultsWindow::setDropFolderRefusal(const QString& reason) {
    m_limsButton->setEnabled(reason.isEmpty());
    m_limsButton->setToolTip(reason);
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    // Saved on closing and read by placeOnScreen() when the next window is built.
    m_settings.setProfileValue(kGeometryKey, saveGeometry());
    QWidget::closeEvent(event);
}

void ResultsWindow::addRecorded(const RunRecord& run) {
    m_model->addRecorded(run);
    // The model counts a matching run even when the sort order keeps it from being inserted. No
    // rowsInserted signal comes then, so the count is refreshed here as well.
    showCount();
}

// Builds the filter from scratch out of the widgets' present state, so it does not matter which of
// them changed. The sort order is left unset because the model keeps its own.
void ResultsWindow::applyFilter() {
    RunFilter filter;
    if (m_useDates->isChecked()) {
        // Without the tick both ends stay empty and runs of any day pass.
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.tube = m_tube->text().trimmed();
    filter.sample = m_sample->text().trimmed();
    filter.unit = m_unit->currentData().toInt();
    filter.mode = m_mode->currentData().toString();
    filter.method = m_method->currentData().toInt();
    filter.failedChecksOnly = m_failedOnly->isChecked();
    if (m_reviewFilter)
        filter.reviewState = m_reviewFilter->currentData().toString();
    m_model->setFilter(filter);
    // A model reset drops the current row without currentRowChanged, so the page would go on
    // showing a run that is no longer chosen.
    m_details->clear();
}

void ResultsWindow::showCount() {
    // The plural form of tr() takes an int, so the 64-bit total is capped before the conversion.
    if (m_model->isOpen())
        m_count->setText(tr("共 %n 条", nullptr, int(std::min<qint64>(m_model->total(), INT_MAX))));
    else
        m_count->setText(tr("结果库无法打开：%1").arg(m_openError));
}

// Asks the store for corrections and signatures on every call, so the page is current each time it
// is built.
void ResultsWindow::showDetails() {
    const RunRecord* run = m_model->runAt(m_table->currentIndex().row());
    if (!run) {
        m_details->clear();
        return;
    }
    m_details->setHtml(
        runDetailsHtml(*run, m_model->corrections(run->runId), signaturesOf(run->runId)));
}

// Writes the matching runs line by line as the store delivers them, so the whole result is never
// held in memory. The file is committed only after the last line; on an error or a cancel the
// function leaves before that. error must not be null, while written may be.
bool ResultsWindow::exportTo(const QString& path, const QString& encoding, QString* error,
                             qint64* written) {
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
                      path.endsWith(QLatin1String(".jsonl"), Qt::CaseInsensitive);
    // The ending alone decides the format, and anything but .json or .jsonl becomes CSV. An
    // unknown encoding name falls back to UTF-8 with BOM.
    const RunExporter exporter(json ? ExportFormat::Json : ExportFormat::Csv,
                               exportEncodingFromName(encoding).value_or(ExportEncoding::Utf8Bom));
    OutputFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    RunFilter filter = m_model->filter();
    // Lifts the page limits, so the export does not stop at the rows the table has fetched so far.
    filter.limit = -1;
    filter.offset = 0;
    QProgressDialog progress(tr("正在导出..."), tr("取消"), 0,
                             int(std::min<qint64>(m_model->total(), INT_MAX)), this);
    progress.setWindowModality(Qt::WindowModal);
    // An export expected to take less than a second shows no progress box.
    progress.setMinimumDuration(1000);
    bool writing = file.write(exporter.begin());
    qint64 done = 0;
    QString unencodable;
    const bool read = m_model->store().select(
        filter,
        [&](const RunRecord& run) {
            const QByteArray line = exporter.line(run, &unencodable);
            // Stops at the first text the encoding cannot hold. No run is skipped or altered
            // silently: the message names row, run and field, and done + 1 is the row because done
            // counts finished ones.
            if (!unencodable.isEmpty()) {
                *error = tr("GBK 无法表示第 %1 行（运行 %2）的 %3 字段“%4”，未导出。"
                            "请改用“UTF-8（带BOM，电子表格用）”编码。")
                             .arg(QString::number(done + 1), run.runId, unencodable,
                                  run.value(unencodable).toString());
                return false;
            }
            // Once a write has failed, writing stays false and nothing more is written; the return
            // value below then ends the reading.
            writing = writing && file.write(line);
            // A modal progress dialog handles events inside setValue(), so this is also where a
            // click on cancel is noticed. With 1200 runs that happens at 500 and 1000.
            if (++done % 500 == 0)
                progress.setValue(int(std::min<qint64>(done, INT_MAX)));
            return writing && !progress.wasCanceled();
        },
        error);
    // Tested first, because a cancelled read has also stopped early and should be reported as
    // cancelled.
    if (progress.wasCanceled()) {
        *error = tr("已取消");
        return false;
    }
    // The reason is already in error here, put there by the store or by the encoding test above.
    if (!read || !unencodable.isEmpty())
        return false;
    // A failed write ends the reading without a store error, so it is caught here before commit()
    // can finish a partial file.
    if (!writing || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (written)
        *written = done;
    return true;
}

void ResultsWindow::onExport() {
    const QString path = QFileDialog::getSaveFileName(this, tr("导出结果"), tr("结果.csv"),
                                                      tr("CSV 文件 (*.csv);;JSON 行文件 (*.json)"));
    if (path.isEmpty())
        return;
    // Kept in the order of kEncodings, so the position of the chosen label leads back to the
    // encoding's name whatever the language.
    QStringList labels;
    for (const auto& [name, label] : kEncodings)
        labels << tr(label);
    bool ok = false;
    // Not editable, so the answer is one of the labels and indexOf() finds it. The first entry,
    // UTF-8 with BOM, is preselected.
    const QString chosen =
        QInputDialog::getItem(this, tr("导出结果"), tr("编码:"), labels, 0, false, &ok);
    if (!ok)
        return;
    const QString encoding = QString::fromLatin1(kEncodings[labels.indexOf(chosen)].first);
    QString error;
    qint64 written = 0;
    if (!exportTo(path, encoding, &error, &written)) {
        zelvWarning(this, tr("无法导出到 %1：%2").arg(path, error));
        return;
    }
    zelvMessageBox(this, tr("导出结果"),
                   tr("已导出 %1 条结果到文件：\n%2")
                       .arg(QString::number(written),
                            QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                   QMessageBox::Information);
}

void ResultsWindow::onDropFolder() {
    const QString current = m_settings.profileValue(kLimsFolderKey).toString();
    QString folder = QFileDialog::getExistingDirectory(
        this, tr("LIMS 目录（每个结果写一个 CSV 文件；取消则不写）"), current);
    // A cancelled dialog gives an empty folder, which would mean writing no more files. With a
    // folder in use that is asked first, so a stray cancel does not switch the output off.
    if (folder.isEmpty() && !current.isEmpty()) {
        const auto answer =
            QMessageBox::question(this, tr("LIMS 目录"), tr("不再向 %1 写结果文件？").arg(current));
        if (answer != QMessageBox::Yes)
            return;
    }
    // The profile is written before the signal, so a listener that reads the setting finds the new
    // folder.
    m_settings.setProfileValue(kLimsFolderKey, folder);
    emit dropFolderChanged(folder);
}

std::vector<RunRecord> ResultsWindow::reportRuns() const {
    // The chosen run, or else the runs shown (at most kMaxReportRuns).
    std::vector<RunRecord> runs;
    // Follows the current row, not the selection. Without a current row, just the rows already
    // fetched are taken, and rowCount() keeps runAt() from giving null.
    if (const RunRecord* run = m_model->runAt(m_table->currentIndex().row()))
        runs.push_back(*run);
    else
        for (int row = 0; row < m_model->rowCount() && row < kMaxReportRuns; ++row)
            runs.push_back(*m_model->runAt(row));
    return runs;
}

// Asks the store once per run and keeps the order of the runs, so a long report costs as many
// queries as it has runs.
std::vector<ChainEvent> ResultsWindow::signaturesOfRuns(const std::vector<RunRecord>& runs) {
    std::vector<ChainEvent> signatures;
    for (const RunRecord& run : runs) {
        std::vector<ChainEvent> more = signaturesOf(run.runId);
        std::move(more.begin(), more.end(), std::back_inserter(signatures));
    }
    return signatures;
}

void ResultsWindow::onPdf() {
    const std::vector<RunRecord> runs = reportRuns();
    if (runs.empty())
        return;
    // A single run suggests its sample number as the file name, so sample 1024 gives "1024.pdf";
    // several share a general name.
    const QString path = QFileDialog::getSaveFileName(
        this, tr("PDF 报告"),
        runs.size() == 1 ? runs.front().sample + QStringLiteral(".pdf") : tr("报告.pdf"),
        tr("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    RunReport report(runs);
    report.setHeader(m_settings.profileValue(RunReport::kHeaderKey).toString());
    report.setSignatures(signaturesOfRuns(runs));
    QString error;
    // The override cursor is a stack, so it must be restored exactly once; no return may be placed
    // between these two calls.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = report.writePdf(path, &error);
    QApplication::restoreOverrideCursor();
    if (!written)
        zelvWarning(this, tr("无法写出 %1：%2").arg(path, error));
}

void ResultsWindow::onPrint() {
    const std::vector<RunRecord> runs = reportRuns();
    if (runs.empty())
        return;
    // The dialog puts the user's choices into this printer object, so the same one has to be
    // passed to the report below.
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RunReport report(runs);
    report.setHeader(m_settings.profileValue(RunReport::kHeaderKey).toString());
    // Read after the dialog was accepted, so a cancelled print costs no queries and signatures
    // that arrived in the meantime are included.
    report.setSignatures(signaturesOfRuns(runs));
    report.print(&printer);
}
