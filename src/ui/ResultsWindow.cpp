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
QString cell(const std::optional<float>& value, int decimals) {
    return value ? QString::number(double(*value), 'f', decimals) : QStringLiteral("—");
}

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
    {"utf-8-bom", "UTF-8（带BOM，电子表格用）"},
    {"utf-8", "UTF-8"},
    {"gbk", "GBK（中文旧程序用）"},
};
} // namespace

QString runDetailsHtml(const RunRecord& run, const std::vector<RunRecord>& corrections,
                       const std::vector<ChainEvent>& signatures) {
    const bool sample = run.mode == QLatin1String("sample");
    QString html = QStringLiteral("<h3>%1 %2 单元 %3</h3><table cellspacing=4>")
                       .arg(localTimeText(run.recordedAt).toHtmlEscaped(), run.port.toHtmlEscaped())
                       .arg(run.unit);
    const auto row = [&html](const QString& label, const QString& value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(label, value.toHtmlEscaped());
    };
    row(QStringLiteral("测定方法"), methodName(run.method));
    row(QStringLiteral("模式"), sample ? QStringLiteral("样品") : QStringLiteral("空白"));
    row(QStringLiteral("粘度管号"), run.tube);
    if (sample) {
        row(QStringLiteral("样品号"), run.sample);
        row(QStringLiteral("空白时间(s)"), figureText(ReportFigure::BlankTime, run.blankTime));
        row(QStringLiteral("样品重量(g)"), figureText(ReportFigure::SampleWeight, run.weight));
    }
    row(QStringLiteral("预热时间(s)"), timesRow(run.warmups));
    row(QStringLiteral("测定时间(s)"), timesRow(run.times));
    row(QStringLiteral("平均时间(s)"), figureText(ReportFigure::FlowTime, run.average));
    if (sample) {
        row(QStringLiteral("相对粘度"), cell(run.relativeViscosity, 4));
        row(resultName(run.method), figureText(resultFigure(run.method), run.result));
        if (resultFigure(run.method) == ReportFigure::ViscosityNumber) {
            row(QStringLiteral("K值"), figureText(ReportFigure::KValue, run.kValue));
            row(QStringLiteral("平均聚合度"),
                figureText(ReportFigure::PolyDegree, run.polymerisation));
        }
    }
    row(QStringLiteral("结束"), endReasonText(run.endReason));
    row(QStringLiteral("报告文件"), run.reportFile.isEmpty()
                                        ? QStringLiteral("—")
                                        : run.reportFile + QStringLiteral("  ") + run.reportMinute);
    row(QStringLiteral("操作员"), run.operatorName);
    row(QStringLiteral("工作站"), run.host + QStringLiteral("  ") + run.programVersion);
    if (run.imported)
        row(QStringLiteral("来源"), QStringLiteral("由旧报告文件导入"));
    if (!run.corrects.isEmpty())
        row(QStringLiteral("更正"),
            QStringLiteral("更正 %1：%2").arg(run.corrects, run.correctionReason));
    row(QStringLiteral("编号"), run.runId);
    html += QStringLiteral("</table>");
    if (!run.checks.empty()) {
        html += QStringLiteral("<h4>检验</h4><table cellspacing=4>");
        for (const RunCheck& c : run.checks)
            html += QStringLiteral(
                        "<tr><td>%1</td><td style='color:%2'>%3</td><td>%4</td><td>限 %5</td></tr>")
                        .arg(checkName(c.name),
                             c.ok ? QStringLiteral("#006000") : QStringLiteral("#c00000"),
                             c.ok ? QStringLiteral("合格") : QStringLiteral("不合格"),
                             checkValueText(c, run.method).toHtmlEscaped(),
                             checkLimitText(c, run.method).toHtmlEscaped());
        html += QStringLiteral("</table>");
    }
    if (!corrections.empty()) {
        html += QStringLiteral("<h4>更正记录</h4><ul>");
        for (const RunRecord& c : corrections)
            html += QStringLiteral("<li>%1 %2：%3（结果 %4）</li>")
                        .arg(localTimeText(c.recordedAt), c.operatorName.toHtmlEscaped(),
                             c.correctionReason.toHtmlEscaped(),
                             figureText(resultFigure(c.method), c.result));
        html += QStringLiteral("</ul>");
    }
    if (!signatures.empty()) {
        html += QStringLiteral("<h4>签名</h4><ul>");
        for (const ChainEvent& signature : signatures)
            html += QStringLiteral("<li>%1 %2 %3%4</li>")
                        .arg(signature.fullName.toHtmlEscaped(),
                             localTimeText(signature.recordedAt).toHtmlEscaped(),
                             meaningText(signature.meaning).toHtmlEscaped(),
                             signature.reason.isEmpty()
                                 ? QString()
                                 : QStringLiteral("：%1").arg(signature.reason.toHtmlEscaped()));
        html += QStringLiteral("</ul>");
    }
    return html;
}

ResultsWindow::ResultsWindow(const QString& storeUrl, StationSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings) {
    setWindowTitle(QStringLiteral("结果查询"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_model = new ResultsTableModel(this);

    m_useDates = new QCheckBox(QStringLiteral("日期"), this);
    m_useDates->setObjectName(QStringLiteral("useDates"));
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
    m_tube->setPlaceholderText(QStringLiteral("管号"));
    m_sample = new QLineEdit(this);
    m_sample->setObjectName(QStringLiteral("sampleFilter"));
    m_sample->setPlaceholderText(QStringLiteral("样品号"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("unitFilter"));
    m_unit->addItem(QStringLiteral("全部单元"), 0);
    for (int unit = 1; unit <= 6; ++unit)
        m_unit->addItem(QStringLiteral("单元 %1").arg(unit), unit);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeFilter"));
    m_mode->addItem(QStringLiteral("全部模式"), QString());
    m_mode->addItem(QStringLiteral("样品"), QStringLiteral("sample"));
    m_mode->addItem(QStringLiteral("空白"), QStringLiteral("blank"));
    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("methodFilter"));
    m_method->addItem(QStringLiteral("全部方法"), 0);
    for (int method = 1; method <= 4; ++method)
        m_method->addItem(methodName(method), method);
    m_failedOnly = new QCheckBox(QStringLiteral("仅检验不合格"), this);
    m_failedOnly->setObjectName(QStringLiteral("failedOnly"));

    auto* exportButton = new QPushButton(QStringLiteral("导出..."), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    auto* chartButton = new QPushButton(QStringLiteral("图表..."), this);
    chartButton->setObjectName(QStringLiteral("chartButton"));
    auto* pdfButton = new QPushButton(QStringLiteral("PDF 报告..."), this);
    pdfButton->setObjectName(QStringLiteral("pdfButton"));
    auto* printButton = new QPushButton(QStringLiteral("打印..."), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    auto* limsButton = new QPushButton(QStringLiteral("LIMS 目录..."), this);
    limsButton->setObjectName(QStringLiteral("limsButton"));
    m_limsButton = limsButton;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLabel"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_useDates);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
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
    placeOnScreen();

    // Typed filters apply once the typing pauses; the others at once.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(300);
    connect(m_typing, &QTimer::timeout, this, &ResultsWindow::applyFilter);
    for (QLineEdit* edit : {m_tube, m_sample})
        connect(edit, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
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
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ResultsWindow::showDetails);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ResultsWindow::showCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ResultsWindow::showCount);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ResultsWindow::fitColumns);
    connect(m_model, &ResultsTableModel::failed, this, [this](const QString& reason) {
        zelvWarning(this, QStringLiteral("结果库读取失败：%1").arg(reason));
    });
    connect(exportButton, &QPushButton::clicked, this, &ResultsWindow::onExport);
    connect(limsButton, &QPushButton::clicked, this, &ResultsWindow::onDropFolder);
    connect(chartButton, &QPushButton::clicked, this, [this] {
        if (!m_model->isOpen())
            return;
        auto* charts =
            new ChartsDialog(m_model->store(), m_model->filter(), m_settings.checkLimits, this);
        charts->show();
        charts->draw();
    });
    connect(pdfButton, &QPushButton::clicked, this, &ResultsWindow::onPdf);
    connect(printButton, &QPushButton::clicked, this, &ResultsWindow::onPrint);

    QString error;
    if (!m_model->open(storeUrl, &error))
        m_count->setText(QStringLiteral("结果库无法打开：%1").arg(error));
    if (m_model->reviewShown())
        addReview(storeUrl, filters, bottom);
}

void ResultsWindow::addReview(const QString& storeUrl, QHBoxLayout* filters, QHBoxLayout* bottom) {
    m_checker = new SignInChecker(storeUrl, SignInPolicy::fromProfile(m_settings), this);

    m_reviewFilter = new QComboBox(this);
    m_reviewFilter->setObjectName(QStringLiteral("reviewFilter"));
    m_reviewFilter->addItem(QStringLiteral("全部"), QString());
    for (const QString& state : reviewStateNames())
        m_reviewFilter->addItem(reviewStateName(state), state);
    // Before the stretch that ends the row.
    filters->insertWidget(filters->count() - 1, new QLabel(QStringLiteral("审核状态"), this));
    filters->insertWidget(filters->count() - 1, m_reviewFilter);
    connect(m_reviewFilter, &QComboBox::currentIndexChanged, this, &ResultsWindow::applyFilter);

    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The state is the last column: stretched, a narrow table would cut it
    // short ("已批准（已…"); at its own width the table scrolls instead.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);

    m_pending = new QLabel(this);
    m_pending->setObjectName(QStringLiteral("pendingLabel"));
    m_pending->hide();
    bottom->insertWidget(1, m_pending);

    const std::pair<Meaning, const char*> commands[] = {{Meaning::Reviewed, "reviewButton"},
                                                        {Meaning::Approved, "approveButton"},
                                                        {Meaning::Rejected, "rejectButton"}};
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    // After the count, the pending line and the stretch.
    int at = 3;
    for (std::size_t i = 0; i < m_signButtons.size(); ++i) {
        const Meaning meaning = commands[i].first;
        auto* button = new QPushButton(meaningCommandText(meaning) + QStringLiteral("..."), this);
        button->setObjectName(QString::fromLatin1(commands[i].second));
        bottom->insertWidget(at++, button);
        m_signButtons[i] = button;
        connect(button, &QPushButton::clicked, this, [this, meaning] { onSign(meaning); });
        QAction* action = menu->addAction(button->text());
        connect(action, &QAction::triggered, this, [this, meaning] { onSign(meaning); });
    }
    connect(m_table, &QTableView::customContextMenuRequested, this, [this, menu](QPoint at) {
        const QList<QAction*> actions = menu->actions();
        for (std::size_t i = 0; i < m_signButtons.size(); ++i) {
            actions[qsizetype(i)]->setEnabled(m_signButtons[i]->isEnabled());
            actions[qsizetype(i)]->setToolTip(m_signButtons[i]->toolTip());
        }
        menu->popup(m_table->viewport()->mapToGlobal(at));
    });
    updateSignCommands();
}

ResultsWindow::~ResultsWindow() = default;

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

void ResultsWindow::setSigner(const QString& userName, const QString& refusal) {
    m_signer = userName;
    m_signRefusal = userName.isEmpty() && refusal.isEmpty() ? QStringLiteral("请先登录") : refusal;
    updateSignCommands();
}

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
                if (event.action != ChainEvent::kSignature)
                    return;
                zelvWarning(this, QStringLiteral("结果库拒绝了%1对运行 %2 的%3签名：%4")
                                      .arg(event.fullName, event.runId, meaningText(event.meaning),
                                           reason));
                m_model->refreshReview();
            });
        showPending(recorder->waitingEvents());
    }
    updateSignCommands();
}

void ResultsWindow::updateSignCommands() {
    if (!m_model->reviewShown())
        return;
    QString refusal = m_signRefusal;
    if (refusal.isEmpty() && !m_recorder)
        refusal = QStringLiteral("结果记录未启用，无法签名");
    for (QPushButton* button : m_signButtons) {
        button->setEnabled(refusal.isEmpty());
        button->setToolTip(refusal);
    }
}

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
    if (!m_checker || !m_recorder || !m_signRefusal.isEmpty())
        return;
    const QStringList runIds = chosenRunIds();
    if (runIds.isEmpty()) {
        zelvMessageBox(this, QStringLiteral("签名"), QStringLiteral("请先在表中选择要签名的运行。"),
                       QMessageBox::Information);
        return;
    }
    auto* dialog = new SignDialog(*m_checker, m_signer, meaning, runIds, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (m_recorder && !dialog->signatures().empty())
            m_recorder->recordEvents(dialog->signatures());
    });
    dialog->open();
}

void ResultsWindow::showPending(int count) {
    if (!m_pending)
        return;
    m_pending->setText(QStringLiteral("%1 个签名待写入结果库").arg(count));
    m_pending->setVisible(count > 0);
}

void ResultsWindow::onEventDelivered(const ChainEvent& event) {
    if (event.action != ChainEvent::kSignature)
        return;
    m_model->refreshReview();
    if (const RunRecord* run = m_model->runAt(m_table->currentIndex().row());
        run && run->runId == event.runId)
        showDetails();
}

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
            signatures.push_back(event);
            return true;
        },
        &error);
    return signatures;
}

void ResultsWindow::setDropFolderRefusal(const QString& reason) {
    m_limsButton->setEnabled(reason.isEmpty());
    m_limsButton->setToolTip(reason);
}

void ResultsWindow::closeEvent(QCloseEvent* event) {
    m_settings.setProfileValue(kGeometryKey, saveGeometry());
    QWidget::closeEvent(event);
}

void ResultsWindow::addRecorded(const RunRecord& run) {
    m_model->addRecorded(run);
    showCount();
}

void ResultsWindow::applyFilter() {
    RunFilter filter;
    if (m_useDates->isChecked()) {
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
    m_details->clear();
}

void ResultsWindow::showCount() {
    if (m_model->isOpen())
        m_count->setText(QStringLiteral("共 %1 条").arg(m_model->total()));
}

void ResultsWindow::showDetails() {
    const RunRecord* run = m_model->runAt(m_table->currentIndex().row());
    if (!run) {
        m_details->clear();
        return;
    }
    m_details->setHtml(
        runDetailsHtml(*run, m_model->corrections(run->runId), signaturesOf(run->runId)));
}

bool ResultsWindow::exportTo(const QString& path, const QString& encoding, QString* error,
                             qint64* written) {
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ||
                      path.endsWith(QLatin1String(".jsonl"), Qt::CaseInsensitive);
    const RunExporter exporter(json ? ExportFormat::Json : ExportFormat::Csv,
                               exportEncodingFromName(encoding).value_or(ExportEncoding::Utf8Bom));
    OutputFile file(path);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    RunFilter filter = m_model->filter();
    filter.limit = -1;
    filter.offset = 0;
    QProgressDialog progress(QStringLiteral("正在导出..."), QStringLiteral("取消"), 0,
                             int(std::min<qint64>(m_model->total(), INT_MAX)), this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(1000);
    bool writing = file.write(exporter.begin());
    qint64 done = 0;
    QString unencodable;
    const bool read = m_model->store().select(
        filter,
        [&](const RunRecord& run) {
            const QByteArray line = exporter.line(run, &unencodable);
            if (!unencodable.isEmpty()) {
                *error = QStringLiteral("GBK 无法表示第 %1 行（运行 %2）的 %3 字段“%4”，未导出。"
                                        "请改用“UTF-8（带BOM，电子表格用）”编码。")
                             .arg(QString::number(done + 1), run.runId, unencodable,
                                  run.value(unencodable).toString());
                return false;
            }
            writing = writing && file.write(line);
            if (++done % 500 == 0)
                progress.setValue(int(std::min<qint64>(done, INT_MAX)));
            return writing && !progress.wasCanceled();
        },
        error);
    if (progress.wasCanceled()) {
        *error = QStringLiteral("已取消");
        return false;
    }
    if (!read || !unencodable.isEmpty())
        return false;
    if (!writing || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    if (written)
        *written = done;
    return true;
}

void ResultsWindow::onExport() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出结果"), QStringLiteral("结果.csv"),
                                     QStringLiteral("CSV 文件 (*.csv);;JSON 行文件 (*.json)"));
    if (path.isEmpty())
        return;
    QStringList labels;
    for (const auto& [name, label] : kEncodings)
        labels << QString::fromUtf8(label);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("导出结果"),
                                                 QStringLiteral("编码:"), labels, 0, false, &ok);
    if (!ok)
        return;
    const QString encoding = QString::fromLatin1(kEncodings[labels.indexOf(chosen)].first);
    QString error;
    qint64 written = 0;
    if (!exportTo(path, encoding, &error, &written)) {
        zelvWarning(this, QStringLiteral("无法导出到 %1：%2").arg(path, error));
        return;
    }
    zelvMessageBox(this, QStringLiteral("导出结果"),
                   QStringLiteral("已导出 %1 条结果到文件：\n%2")
                       .arg(QString::number(written),
                            QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                   QMessageBox::Information);
}

void ResultsWindow::onDropFolder() {
    const QString current = m_settings.profileValue(kLimsFolderKey).toString();
    QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("LIMS 目录（每个结果写一个 CSV 文件；取消则不写）"), current);
    if (folder.isEmpty() && !current.isEmpty()) {
        const auto answer =
            QMessageBox::question(this, QStringLiteral("LIMS 目录"),
                                  QStringLiteral("不再向 %1 写结果文件？").arg(current));
        if (answer != QMessageBox::Yes)
            return;
    }
    m_settings.setProfileValue(kLimsFolderKey, folder);
    emit dropFolderChanged(folder);
}

std::vector<RunRecord> ResultsWindow::reportRuns() const {
    // The chosen run, or else the runs shown (at most kMaxReportRuns).
    std::vector<RunRecord> runs;
    if (const RunRecord* run = m_model->runAt(m_table->currentIndex().row()))
        runs.push_back(*run);
    else
        for (int row = 0; row < m_model->rowCount() && row < kMaxReportRuns; ++row)
            runs.push_back(*m_model->runAt(row));
    return runs;
}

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
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("PDF 报告"),
                                     runs.size() == 1 ? runs.front().sample + QStringLiteral(".pdf")
                                                      : QStringLiteral("报告.pdf"),
                                     QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    RunReport report(runs);
    report.setHeader(m_settings.profileValue(RunReport::kHeaderKey).toString());
    report.setSignatures(signaturesOfRuns(runs));
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = report.writePdf(path, &error);
    QApplication::restoreOverrideCursor();
    if (!written)
        zelvWarning(this, QStringLiteral("无法写出 %1：%2").arg(path, error));
}

void ResultsWindow::onPrint() {
    const std::vector<RunRecord> runs = reportRuns();
    if (runs.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    RunReport report(runs);
    report.setHeader(m_settings.profileValue(RunReport::kHeaderKey).toString());
    report.setSignatures(signaturesOfRuns(runs));
    report.print(&printer);
}
