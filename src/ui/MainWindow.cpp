#include "ui/MainWindow.h"

#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/link/ProtocolTrace.h"
#include "core/link/SerialChannel.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunRecord.h"
#include "core/results/TrustRoot.h"
#include "core/settings/SettingChanges.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "core/text/Strings.h"
#include "core/unit/MeasuringUnit.h"
#include "ui/AboutDialog.h"
#include "ui/AuditWindow.h"
#include "ui/CheckLimitsDialog.h"
#include "ui/Icons.h"
#include "ui/InstanceIdentity.h"
#include "ui/MessageBox.h"
#include "ui/OperatorSession.h"
#include "ui/PortSettingsDialog.h"
#include "ui/ReportsFolder.h"
#include "ui/ResultsWindow.h"
#include "ui/TextViewer.h"
#include "ui/TraceWindow.h"
#include "ui/TubeDeletionDialog.h"
#include "ui/UnitDocument.h"
#include "ui/UnitView.h"
#include "ui/UnitWindow.h"
#include "ui/UnitWindowStyle.h"
#include "ui/UnitWorkspace.h"
#include "ui/WorkspacePainter.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolBar>
#include <cstdio>

namespace {
// One window for each unit on the line.
constexpr int kUnitWindows = 6;

QString linkCaption() {
    return MainWindow::tr("QDV2出错");
}
const QString kLineFailureCaption = QStringLiteral("Application Error");
QString lineLostText() {
    return MainWindow::tr(
        "出错：串口连接中断!\n正在进行的测定已停止；串口恢复后自动重新连接仪器。");
}

// The question before closing while runs are under way.
QString stopQuestion(const QList<MeasuringUnit*>& units) {
    QStringList numbers;
    for (const MeasuringUnit* unit : units)
        numbers << QString::number(unit->slot() + 1);
    return MainWindow::tr("单元 %1 正在测定。\n\n退出将停止这些测定，测定记录为已停止。\n"
                          "是否停止测定并退出？")
        .arg(numbers.join(MainWindow::tr("、", "between unit numbers")));
}

// The status-line prompt of a command: its text up to the tooltip part.
QString prompt(int id) {
    return loadQString(id).section(QLatin1Char('\n'), 0, 0);
}
QString tooltip(int id) {
    return loadQString(id).section(QLatin1Char('\n'), 1, 1);
}

} // namespace

namespace {
// The measuring-method commands, in menu order, with the value each stores.
struct MethodCommand {
    int id;
    int method;
    const char* text;
};
constexpr MethodCommand kMethodCommands[] = {
    {MainWindow::ID_METHOD_1, 1, QT_TRANSLATE_NOOP("MainWindow", "国标1:1")},
    {MainWindow::ID_METHOD_2, 2, QT_TRANSLATE_NOOP("MainWindow", "涤纶2:3")},
    {MainWindow::ID_METHOD_3, 3, QT_TRANSLATE_NOOP("MainWindow", "邻二氯苯")},
    {MainWindow::ID_METHOD_4, 4, QT_TRANSLATE_NOOP("MainWindow", "聚氯乙烯")}};

// The property under which an action or menu keeps the text it was made
// with, so that it can be shown again in another language.
constexpr char kSourceText[] = "zelvSourceText";
} // namespace

MainWindow::MainWindow(StationSettings& app)
    : m_app(app), m_trace(std::make_unique<ProtocolTrace>()),
      m_link(std::make_unique<LinkSupervisor>()) {
    m_link->setTrace(m_trace.get());
    connect(m_trace.get(), &ProtocolTrace::writeFailed, this, [this](const QString& reason) {
        showTraceFailure(tr("协议跟踪文件写入失败，已停止写入：%1").arg(reason));
    });
    setTitle(loadQString(TextId::AppTitle));
    // The title is the program's own: a maximised unit window does not add
    // its name to it.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        if (title != m_title)
            setWindowTitle(m_title);
    });
    UnitWindowStyle::install();
    // The identity by which a second running program finds this one.
    m_identity = std::make_unique<InstanceIdentity>(app.instanceName());
    m_identity->listenWhenFree();

    m_workspace = new UnitWorkspace(this);
    setCentralWidget(m_workspace);
    // The painter of the workspace's background hooks on at once.
    m_client.attach(m_workspace);
}

bool MainWindow::traceTo(const QString& path) {
    QString error;
    if (m_trace->openFile(path, &error))
        return true;
    showTraceFailure(tr("无法打开协议跟踪文件 %1：%2").arg(path, error));
    return false;
}

void MainWindow::showTraceFailure(const QString& text) {
    std::fprintf(stderr, "zelv: %s\n", text.toLocal8Bit().constData());
    if (!m_traceState) {
        m_traceState = new QLabel(statusBar());
        m_traceState->setObjectName(QStringLiteral("traceState"));
        statusBar()->addPermanentWidget(m_traceState);
    }
    m_traceState->setText(text);
}

TraceWindow* MainWindow::onTrace() {
    if (!m_traceWindow)
        m_traceWindow = new TraceWindow(*m_trace, this);
    m_traceWindow->show();
    m_traceWindow->raise();
    m_traceWindow->activateWindow();
    return m_traceWindow;
}

MainWindow::~MainWindow() {
    // The unit windows go first, each leaving the slot table as it goes, so
    // no block reaches a unit that is being destroyed.
    const auto windows = m_workspace->subWindowList();
    for (QMdiSubWindow* window : windows)
        delete window;
    m_link.reset();
}

QMdiArea* MainWindow::workspace() const {
    return m_workspace;
}

int MainWindow::onCreate() {
    // The line first: the instrument hears its first poll before the icons,
    // menus and bars are made (the bars load the fonts), which takes longer
    // than all the rest of the start-up. The window is not shown before.
    if (startLink() != 0)
        return -1;
    setWindowIcon(appIcon());
    buildActions();
    buildStartMenu();
    buildToolBar();
    buildStatusBar();
    retranslateUi();
    return 0;
}

int MainWindow::startLink() {
    int port = 1;
    int baud = 0, dataBits = 0, stopBits = 0;
    char parity = 'N';
    const QByteArray setting = m_app.m_portSetting.toLatin1();
    std::sscanf(setting.constData(), "%d,%d,%c,%d,%d", &port, &baud, &parity, &dataBits, &stopBits);
    m_port = port;
    setTitle(portTitle());

    connect(m_link.get(), &LinkSupervisor::channelFailure, this, &MainWindow::showLineFailure);
    connect(m_link.get(), &LinkSupervisor::communicationFailing, this,
            &MainWindow::showCommunicationFailing);
    connect(m_link.get(), &LinkSupervisor::lineLost, this, &MainWindow::showLineLost);
    connect(m_link.get(), &LinkSupervisor::linked, this, &MainWindow::onLinked);
    connect(m_link.get(), &LinkSupervisor::lineRestored, this, [this] {
        if (m_linkState)
            m_linkState->hide();
    });
    if (!m_link->start(port)) {
        zelvWarning(this, tr("串口初始化出错!"));
        return -1;
    }
    return 0;
}

SerialChannel* MainWindow::getSerialPort() const {
    return m_link->channel();
}

MeasuringUnit* MainWindow::unitInSlot(int slot) const {
    return m_link->unitInSlot(slot);
}

UnitWindow* MainWindow::windowOfSlot(int slot) const {
    MeasuringUnit* unit = m_link->unitInSlot(slot);
    for (QMdiSubWindow* window : m_workspace->subWindowList())
        if (auto* frame = qobject_cast<UnitWindow*>(window);
            frame && unit && &frame->view()->unit() == unit)
            return frame;
    return nullptr;
}

bool MainWindow::isTimerActive(int id) const {
    return m_link->isTimerActive(id);
}

void MainWindow::showCommunicationFailing() {
    // The box's own loop keeps polling and dispatching; the caption check
    // keeps a second box from opening meanwhile.
    if (!isMessageBoxOpen(linkCaption()))
        zelvMessageBox(this, linkCaption(), tr("出错：通讯失败!"), QMessageBox::Critical);
}

void MainWindow::showLineLost() {
    m_lineDown = true;
    if (m_linkState) {
        m_linkState->setText(tr("串口连接中断，正在重新打开…"));
        m_linkState->show();
    }
    // Once per outage; the box's own loop keeps the reopening going. The
    // box is closed by the text it was shown with, whatever the language
    // is by then.
    if (!isMessageBoxOpen(linkCaption())) {
        m_lineLostShown = lineLostText();
        zelvMessageBox(this, linkCaption(), m_lineLostShown, QMessageBox::Critical);
    }
}

// The instrument has reported its units: after an outage the units are back,
// and a box still saying the line is down would be wrong.
void MainWindow::onLinked() {
    if (!m_lineDown)
        return;
    m_lineDown = false;
    if (m_linkState)
        m_linkState->hide();
    if (!m_lineLostShown.isEmpty())
        closeMessageBoxes(m_lineLostShown);
}

void MainWindow::setResultsRecorder(ResultsRecorder* recorder) {
    m_recorder = recorder;
    if (m_session)
        recorder->setOperatorProvider([session = m_session] { return session->operatorName(); });
    for (int slot = 0; slot < kUnitWindows; ++slot)
        if (MeasuringUnit* unit = unitInSlot(slot))
            recorder->watch(unit, m_app);
    connect(recorder, &ResultsRecorder::waitingChanged, this, [this](int count) {
        if (!m_resultsWaiting)
            return;
        m_resultsWaitingCount = count;
        m_resultsWaiting->setText(tr("%1 个结果等待存入结果库").arg(count));
        m_resultsWaiting->setVisible(count > 0);
    });
    // One box per outage, and one that does not stop the operator's work.
    const auto notice = [this](const QString& caption, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    connect(recorder, &ResultsRecorder::storeUnavailable, this, [notice](const QString& reason) {
        notice(tr("结果库"),
               tr("结果库暂时无法连接：%1\n\n测定照常进行，报告文件照常写出；结果暂存在本机，"
                  "结果库恢复后自动送出。")
                   .arg(reason));
    });
    connect(recorder, &ResultsRecorder::outboxFailed, this, [notice](const QString& reason) {
        notice(tr("结果库"),
               tr("结果无法暂存到本机（%1）。报告文件照常写出；请检查磁盘空间和目录权限。")
                   .arg(reason));
    });
    // A run the outbox holds that this station did not sign as it stands:
    // changed on the disk, or put there by someone else. It stays there.
    connect(recorder, &ResultsRecorder::runHeld, this,
            [this](const RunRecord& run, const QString& reason) {
                statusBar()->showMessage(
                    tr("结果 %1 未存入结果库：本机暂存中的记录与测定站的签名不符（%2）。"
                       "记录保留在 %3 中，请通知实验室负责人检查。")
                        .arg(run.runId, reason, kOutboxFile));
            });
    connect(recorder, &ResultsRecorder::stationKeyFailed, this, [notice](const QString& reason) {
        notice(tr("结果库"),
               tr("测定站的签名密钥无法使用：%1\n\n测定照常进行，报告文件照常写出；"
                  "但结果未经签名，暂存在本机，不会存入结果库。请通知实验室负责人。")
                   .arg(reason));
    });
    connect(recorder, &ResultsRecorder::waitingForLimsChanged, this, [this](int count) {
        if (!m_limsWaiting)
            return;
        m_limsWaitingCount = count;
        m_limsWaiting->setText(tr("%1 个结果等待写入LIMS目录").arg(count));
        m_limsWaiting->setVisible(count > 0);
    });
    connect(recorder, &ResultsRecorder::dropFailed, this, [notice](const QString& reason) {
        notice(tr("LIMS目录"),
               tr("结果文件无法写入LIMS目录：%1\n\n结果已暂存在本机，每30秒重试一次，"
                  "写入后自动补齐。请检查LIMS目录是否存在、是否可写、磁盘是否已满。")
                   .arg(reason));
    });
    // Blocks a kill or a power cut left unwritten, appended by the recorder
    // as it started: the operator learns why the day's file grew.
    if (const int finished = recorder->blocksFinished(); finished > 0)
        notice(tr("报告文件"),
               tr("上次程序意外结束时有 %n 个结果的报告未写入报告文件，现已补写，结果已记录。",
                  nullptr, finished));
    // A wiped history is not a notice among others: it stops the operator.
    connect(recorder, &ResultsRecorder::historyBroken, this, [this](const WitnessCheck& check) {
        const QString what = check.position < 0
                                 ? tr("结果库中已找不到本机记录过的最新一条结果（第 %1 "
                                      "条）：历史记录可能已被整批删除或替换。")
                                       .arg(check.seen.rows)
                                 : tr("结果库现在只有 %1 条记录，本机曾见过 %2 条：有记录被删除。")
                                       .arg(check.rows)
                                       .arg(check.seen.rows);
        zelvMessageBox(this, tr("结果库"),
                       what + tr("\n\n结果库：%1\n请立即通知实验室负责人，并用 "
                                 "zelv-results verify 检查结果库。新的结果照常记录。")
                                  .arg(check.store),
                       QMessageBox::Critical);
    });
    // So is a store whose accounts were made anew under another first admin.
    connect(recorder, &ResultsRecorder::trustRootSeen, this,
            [this, warned = false](const QString& fingerprint) mutable {
                const TrustRootCheck check = checkTrustRoot(m_app, fingerprint);
                if (check.holds() || warned)
                    return;
                warned = true;
                zelvMessageBox(
                    this, tr("结果库"),
                    tr("结果库的信任根（第一个管理员密钥的指纹）变了：\n本机记下的是 %1\n"
                       "结果库现在的是 %2\n\n结果库的账户可能已被整体换掉。请立即通知实验室负责人，"
                       "并用 zelv-results verify --trust 检查结果库。新的结果照常记录。")
                        .arg(check.pinned, check.seen),
                    QMessageBox::Critical);
            });
}

UnitWindow* MainWindow::newUnitWindow() {
    // One window per unit on the line: a seventh would take over unit 1's
    // slot and receive its frames and results.
    if (m_workspace->subWindowList().size() >= kUnitWindows)
        return nullptr;
    auto* document = new UnitDocument(++m_documentCounter);
    auto* unit = new MeasuringUnit(m_link->nextSlot(), m_app, *m_link);
    auto* view = new UnitView(*unit, m_app.tubes);
    unit->setParent(view); // the unit lives as long as its window
    auto* frame = new UnitWindow(document, view, this);
    m_workspace->addSubWindow(frame, frame->windowFlags());
    if (!m_unitMenuBuilt)
        buildUnitMenu();
    frame->show();
    m_link->registerUnit(unit);
    if (m_recorder)
        m_recorder->watch(unit, m_app);
    if (m_session)
        view->setStartRefusal(m_session->refusal(Action::RunTest));
    m_actions[ID_FILE_NEW]->setEnabled(m_workspace->subWindowList().size() < kUnitWindows);
    return frame;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Runs under way would go on with nobody watching: the operator decides.
    // A request to end from outside while the question is open ends the
    // program all the same.
    const QList<MeasuringUnit*> running = m_link->unitsInRun();
    if (!m_closingUnasked && !running.isEmpty() &&
        !zelvQuestion(this, kAppCaption, stopQuestion(running)) && !m_closingUnasked) {
        event->ignore();
        return;
    }
    // A dialog or box still open over the window (the program may be ended
    // from outside at any moment) is closed first: its caller returns from
    // its loop before anything is torn down, so no handler is left running
    // on a destroyed unit. The windows themselves go with the main window.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    // Each run ends as its Stop would: recorded as stopped, its StopRun
    // queued, and written by the channel before the line closes.
    stopRuns();
    // The results window keeps its place for the next time.
    if (m_resultsWindow)
        m_resultsWindow->close();
    // From here on no received block reaches a unit.
    m_link->dropAllUnits();
    event->accept();
}

void MainWindow::closeWithoutAsking() {
    m_closingUnasked = true;
    close();
}

void MainWindow::stopRuns() {
    m_link->stopRuns();
}

void MainWindow::arrangeUnits() {
    // QMdiArea's own tiling would re-tile on every later resize of the main
    // window; the units only move when they themselves are resized.
    for (QMdiSubWindow* window : m_workspace->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<UnitWindow*>(window);
        if (!frame)
            continue;
        if (frame->isMaximized())
            frame->showNormal();
        frame->placeInColumn();
    }
}

void MainWindow::setTitle(const QString& title) {
    m_title = title;
    setWindowTitle(title);
}

QAction* MainWindow::commandAction(int id) const {
    return m_actions.value(id);
}

QString MainWindow::portTitle() const {
    return tr("QDV-2 型自动粘度测定仪:COM%1").arg(m_port);
}

void MainWindow::setSourceText(QAction* action, const char* source) {
    action->setProperty(kSourceText, QByteArray(source));
    action->setText(tr(source));
}

QMenu* MainWindow::addMenu(QWidget* to, const char* source) {
    auto* menu = new QMenu(to);
    setSourceText(menu->menuAction(), source);
    if (auto* bar = qobject_cast<QMenuBar*>(to))
        bar->addMenu(menu);
    else if (auto* parent = qobject_cast<QMenu*>(to))
        parent->addMenu(menu);
    return menu;
}

QAction* MainWindow::addCommand(int id, const char* source, const QKeySequence& shortcut) {
    auto* action = new QAction(this);
    setSourceText(action, source);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setStatusTip(prompt(id));
    if (!tooltip(id).isEmpty())
        action->setToolTip(tooltip(id));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_actions.insert(id, action);
    addAction(action);
    return action;
}

void MainWindow::buildActions() {
    QStyle* s = style();
    addCommand(ID_FILE_NEW, QT_TR_NOOP("新建"), QKeySequence(Qt::CTRL | Qt::Key_N))
        ->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    connect(m_actions[ID_FILE_NEW], &QAction::triggered, this, [this] { newUnitWindow(); });

    addCommand(ID_FILE_OPEN, QT_TR_NOOP("打开(&O)...\tCtrl+O"), QKeySequence(Qt::CTRL | Qt::Key_O))
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    connect(m_actions[ID_FILE_OPEN], &QAction::triggered, this, [this] {
        if (auto* frame = qobject_cast<UnitWindow*>(m_workspace->activeSubWindow()))
            frame->document()->onFileOpen(this);
    });

    addCommand(ID_FILE_SAVE, QT_TR_NOOP("保存"), QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(m_actions[ID_FILE_SAVE], &QAction::triggered, this, [this] {
        if (auto* frame = qobject_cast<UnitWindow*>(m_workspace->activeSubWindow()))
            frame->document()->onFileSave(this);
    });

    // Standard commands without a handler: shown, never enabled.
    struct Unhandled {
        int id;
        const char* text;
        QList<QKeySequence> keys;
    };
    const Unhandled unhandled[] = {
        {ID_EDIT_CUT,
         QT_TR_NOOP("剪切"),
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY,
         QT_TR_NOOP("复制"),
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE,
         QT_TR_NOOP("粘贴"),
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_EDIT_UNDO,
         QT_TR_NOOP("撤消"),
         {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {ID_FILE_PRINT, QT_TR_NOOP("打印"), {}},
        {ID_NEXT_PANE, QT_TR_NOOP("下一窗格"), {QKeySequence(Qt::Key_F6)}},
        {ID_PREV_PANE, QT_TR_NOOP("前一窗格"), {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const Unhandled& command : unhandled) {
        QAction* action = addCommand(command.id, command.text);
        action->setShortcuts(command.keys);
        action->setEnabled(false);
    }
    m_actions[ID_EDIT_CUT]->setIcon(cutIcon());
    m_actions[ID_EDIT_COPY]->setIcon(copyIcon());
    m_actions[ID_EDIT_PASTE]->setIcon(pasteIcon());
    m_actions[ID_FILE_PRINT]->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));

    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        QAction* toggle = addCommand(id, id == ID_VIEW_TOOLBAR ? QT_TR_NOOP("工具栏(&T)")
                                                               : QT_TR_NOOP("状态栏(&S)"));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QAction::triggered, this, [this, id](bool on) {
            QWidget* bar =
                id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(findChild<QToolBar*>()) : statusBar();
            if (bar)
                bar->setVisible(on);
        });
    }

    // Shown once the store has accounts.
    m_switchOperatorAction = new QAction(this);
    setSourceText(m_switchOperatorAction, QT_TR_NOOP("切换操作员(&W)..."));
    m_switchOperatorAction->setObjectName(QStringLiteral("switchOperatorAction"));
    connect(m_switchOperatorAction, &QAction::triggered, this, [this] {
        if (m_session)
            m_session->switchOperator();
    });

    addCommand(ID_APP_EXIT, QT_TR_NOOP("退出(&X)"));
    connect(m_actions[ID_APP_EXIT], &QAction::triggered, this, &QWidget::close);

    addCommand(ID_APP_ABOUT, QT_TR_NOOP("关于 ZELV(&A)..."))
        ->setIcon(s->standardIcon(QStyle::SP_MessageBoxQuestion));
    connect(m_actions[ID_APP_ABOUT], &QAction::triggered, this, &MainWindow::onAbout);

    addCommand(ID_HELP, QT_TR_NOOP("帮助文件(&H)"));
    connect(m_actions[ID_HELP], &QAction::triggered, this, &MainWindow::onHelp);

    // The service engineer's view of the line; no command number of its own.
    m_traceAction = new QAction(this);
    setSourceText(m_traceAction, QT_TR_NOOP("协议跟踪(&T)..."));
    m_traceAction->setObjectName(QStringLiteral("traceAction"));
    connect(m_traceAction, &QAction::triggered, this, &MainWindow::onTrace);

    addCommand(ID_PORT_SETTINGS, QT_TR_NOOP("串口参数(&C)"));
    connect(m_actions[ID_PORT_SETTINGS], &QAction::triggered, this, &MainWindow::onPortSettings);
    addCommand(ID_DELETE_TUBES, QT_TR_NOOP("删除粘度管号(&D)"));
    connect(m_actions[ID_DELETE_TUBES], &QAction::triggered, this, &MainWindow::onDeleteTubes);

    for (const MethodCommand& command : kMethodCommands) {
        QAction* action = addCommand(command.id, command.text);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, method = command.method] { onMethod(method); });
    }

    // Every arrangement ends with each unit in its column.
    addCommand(ID_WINDOW_CASCADE, QT_TR_NOOP("层叠(&C)"));
    connect(m_actions[ID_WINDOW_CASCADE], &QAction::triggered, this, &MainWindow::arrangeUnits);
    addCommand(ID_WINDOW_TILE, QT_TR_NOOP("平铺(&T)"));
    connect(m_actions[ID_WINDOW_TILE], &QAction::triggered, this, &MainWindow::arrangeUnits);
    addCommand(ID_WINDOW_ARRANGE, QT_TR_NOOP("排列图标(&A)"));
    connect(m_actions[ID_WINDOW_ARRANGE], &QAction::triggered, this, &MainWindow::arrangeUnits);
}

void MainWindow::addFileMenu() {
    QMenu* file = addMenu(menuBar(), QT_TR_NOOP("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    m_fileMenu = file;
    file->addAction(m_actions[ID_FILE_OPEN]);
    file->addSeparator();
    if (m_session && m_session->inUse())
        file->addAction(m_switchOperatorAction);
    file->addAction(m_actions[ID_APP_EXIT]);
}

void MainWindow::addViewMenu() {
    QMenu* view = addMenu(menuBar(), QT_TR_NOOP("查看(&V)"));
    view->addAction(m_actions[ID_VIEW_TOOLBAR]);
    view->addAction(m_actions[ID_VIEW_STATUS_BAR]);
    view->addSeparator();
    if (!m_resultsAction) {
        m_resultsAction = new QAction(this);
        setSourceText(m_resultsAction, QT_TR_NOOP("结果查询(&R)..."));
        m_resultsAction->setObjectName(QStringLiteral("resultsAction"));
        m_resultsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        connect(m_resultsAction, &QAction::triggered, this, &MainWindow::onResults);
    }
    view->addAction(m_resultsAction);
}

QString MainWindow::resultsStoreUrl() const {
    return m_recorder ? m_recorder->storeText()
                      : storeUrlFromEnvironment(
                            m_app.profileValue(QStringLiteral("Results/Database")).toString());
}

ResultsWindow* MainWindow::onResults() {
    if (!m_resultsWindow) {
        m_resultsWindow = new ResultsWindow(resultsStoreUrl(), m_app, this);
        if (m_session) {
            m_resultsWindow->setDropFolderRefusal(m_session->refusal(Action::ChangeLimsFolder));
            m_resultsWindow->setSigner(m_session->operatorName(),
                                       m_session->refusal(Action::SignRuns));
        }
        m_resultsWindow->setRecorder(m_recorder);
        if (m_recorder) {
            connect(m_recorder, &ResultsRecorder::delivered, m_resultsWindow,
                    &ResultsWindow::addRecorded);
            connect(m_resultsWindow, &ResultsWindow::dropFolderChanged, m_recorder,
                    &ResultsRecorder::setDropFolder);
            connect(m_resultsWindow, &ResultsWindow::dropFolderChanged, this,
                    [this, before = m_app.profileValue(kLimsFolderKey).toString()](
                        const QString& folder) mutable {
                        if (folder != before)
                            recordSettingChanges({settingChange(kLimsFolderKey, before, folder,
                                                                actorName(), actorFullName())});
                        before = folder;
                    });
        }
    }
    m_resultsWindow->show();
    m_resultsWindow->raise();
    m_resultsWindow->activateWindow();
    return m_resultsWindow;
}

AuditWindow* MainWindow::onAudit() {
    if (!m_auditWindow)
        m_auditWindow = new AuditWindow(resultsStoreUrl(), m_app, this);
    m_auditWindow->show();
    m_auditWindow->raise();
    m_auditWindow->activateWindow();
    return m_auditWindow;
}

void MainWindow::addAuditAction() {
    if (!m_session || !m_session->inUse())
        return;
    if (!m_auditAction) {
        m_auditAction = new QAction(this);
        setSourceText(m_auditAction, QT_TR_NOOP("审计记录(&A)..."));
        m_auditAction->setObjectName(QStringLiteral("auditAction"));
        connect(m_auditAction, &QAction::triggered, this, &MainWindow::onAudit);
    }
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->objectName() == QLatin1String("menuSettings") &&
            !menu->actions().contains(m_auditAction))
            menu->addAction(m_auditAction);
}

// The menu while no unit window exists: 文件, 查看 and 帮助 only.
void MainWindow::buildStartMenu() {
    menuBar()->clear();
    addFileMenu();
    addViewMenu();
    QMenu* help = addMenu(menuBar(), QT_TR_NOOP("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    help->addAction(m_traceAction);
    help->addSeparator();
    help->addAction(m_actions[ID_APP_ABOUT]);
}

void MainWindow::buildUnitMenu() {
    m_unitMenuBuilt = true;
    QMenuBar* bar = menuBar();
    bar->clear();
    addFileMenu();

    QMenu* settings = addMenu(bar, QT_TR_NOOP("设置(&E)"));
    settings->setObjectName(QStringLiteral("menuSettings"));
    settings->addAction(m_actions[ID_PORT_SETTINGS]);
    settings->addAction(m_actions[ID_DELETE_TUBES]);
    QMenu* methods = addMenu(settings, QT_TR_NOOP("测定方法"));
    methods->setObjectName(QStringLiteral("menuMethods"));
    for (const MethodCommand& command : kMethodCommands)
        methods->addAction(m_actions[command.id]);
    connect(methods, &QMenu::aboutToShow, this, &MainWindow::updateMethodChecks);
    connect(settings, &QMenu::aboutToShow, this, &MainWindow::updateMethodChecks);
    settings->addSeparator();
    if (!m_checkLimitsAction) {
        m_checkLimitsAction = new QAction(this);
        setSourceText(m_checkLimitsAction, QT_TR_NOOP("检验限值(&L)..."));
        m_checkLimitsAction->setObjectName(QStringLiteral("checkLimitsAction"));
        connect(m_checkLimitsAction, &QAction::triggered, this, &MainWindow::onCheckLimits);
    }
    settings->addAction(m_checkLimitsAction);
    addAuditAction();
    addLanguageMenu(settings);
    // A command the person signed in may not use says why.
    const bool signingIn = m_session && m_session->inUse();
    settings->setToolTipsVisible(signingIn);
    methods->setToolTipsVisible(signingIn);

    addViewMenu();

    QMenu* window = addMenu(bar, QT_TR_NOOP("窗口(&W)"));
    window->addAction(m_actions[ID_WINDOW_CASCADE]);
    window->addAction(m_actions[ID_WINDOW_TILE]);
    window->addAction(m_actions[ID_WINDOW_ARRANGE]);
    // The list of open unit windows, as the window system keeps it.
    connect(window, &QMenu::aboutToShow, this, [this, window] {
        const auto old = window->actions();
        for (int i = 3; i < old.size(); ++i)
            delete old[i];
        window->addSeparator();
        int n = 0;
        for (QMdiSubWindow* sub : m_workspace->subWindowList()) {
            QAction* pick =
                window->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
            pick->setCheckable(true);
            pick->setChecked(sub == m_workspace->activeSubWindow());
            connect(pick, &QAction::triggered, sub,
                    [this, sub] { m_workspace->setActiveSubWindow(sub); });
        }
    });

    QMenu* help = addMenu(bar, QT_TR_NOOP("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    help->addAction(m_actions[ID_HELP]);
    help->addAction(m_traceAction);
    help->addSeparator();
    help->addAction(m_actions[ID_APP_ABOUT]);
}

void MainWindow::buildToolBar() {
    auto* toolBar = new QToolBar(tr("工具栏"), this);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setIconSize(QSize(16, 15));
    toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : std::initializer_list<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0,
                                             ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                             ID_FILE_PRINT, 0, ID_APP_ABOUT}) {
        if (id == 0)
            toolBar->addSeparator();
        else
            toolBar->addAction(m_actions[id]);
    }
    addToolBar(Qt::TopToolBarArea, toolBar);
    connect(toolBar, &QToolBar::visibilityChanged, m_actions[ID_VIEW_TOOLBAR],
            &QAction::setChecked);
}

void MainWindow::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    auto* idle = new QLabel(loadQString(TextId::Idle), bar);
    idle->setObjectName(QStringLiteral("idleText"));
    m_idleText = idle;
    bar->addWidget(idle, 1);
    // The state of the line while it is down; a pane of its own, so no
    // command prompt hides it.
    m_linkState = new QLabel(bar);
    m_linkState->setObjectName(QStringLiteral("linkState"));
    bar->addPermanentWidget(m_linkState);
    m_linkState->hide();
    // Results that wait for the results store, while any do.
    m_resultsWaiting = new QLabel(bar);
    m_resultsWaiting->setObjectName(QStringLiteral("resultsWaiting"));
    bar->addPermanentWidget(m_resultsWaiting);
    m_resultsWaiting->hide();
    m_limsWaiting = new QLabel(bar);
    m_limsWaiting->setObjectName(QStringLiteral("limsWaiting"));
    bar->addPermanentWidget(m_limsWaiting);
    m_limsWaiting->hide();
    // The person signed in, once the store has accounts.
    m_operatorLabel = new QLabel(bar);
    m_operatorLabel->setObjectName(QStringLiteral("operatorLabel"));
    bar->addPermanentWidget(m_operatorLabel);
    m_operatorLabel->hide();
    // Started from the desktop menu the station works in its reports folder;
    // the operator sees which.
    if (!m_app.reportsFolder.isEmpty()) {
        m_reportsFolderLabel = new QLabel(tr("报告目录: %1").arg(m_app.reportsFolder), bar);
        QLabel* folder = m_reportsFolderLabel;
        folder->setObjectName(QStringLiteral("reportsFolder"));
        bar->addPermanentWidget(folder);
    }
    // Caps Lock, Num Lock and Scroll Lock panes.
    const std::pair<int, QString> lockPanes[] = {
        {TextId::CapsLock, QStringLiteral("capsLockPane")},
        {TextId::NumLock, QStringLiteral("numLockPane")},
        {TextId::ScrollLock, QStringLiteral("scrollLockPane")}};
    for (const auto& [id, name] : lockPanes) {
        auto* pane = new QLabel(loadQString(id), bar);
        pane->setObjectName(name);
        pane->setProperty("textId", id);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
    }
    // The idle text stands whenever no command prompt is shown.
    connect(bar, &QStatusBar::messageChanged, idle,
            [idle](const QString& message) { idle->setVisible(message.isEmpty()); });
}

void MainWindow::updateMethodChecks() {
    for (const MethodCommand& command : kMethodCommands)
        m_actions[command.id]->setChecked(m_app.measureMethod == command.method);
}

void MainWindow::onMethod(int method) {
    const int before = m_app.measureMethod;
    m_app.measureMethod = method;
    updateMethodChecks();
    if (method != before)
        recordSettingChanges(
            {settingChange(QStringLiteral("Settings/CheckMode"), QString::number(before),
                           QString::number(method), actorName(), actorFullName())});
}

QString MainWindow::actorName() const {
    return m_session && m_session->current() ? m_session->current()->userName : operatorLoginName();
}

QString MainWindow::actorFullName() const {
    return m_session && m_session->current() ? m_session->current()->fullName : QString();
}

void MainWindow::recordSettingChanges(const std::vector<ChainEvent>& events) {
    if (m_recorder && !events.empty())
        m_recorder->recordEvents(events);
}

void MainWindow::onHelp() {
    // The English guide where there is one, else the Chinese.
    const QString guide =
        installedLanguage() == Language::English && QFileInfo::exists(kEnglishGuideFile)
            ? kEnglishGuideFile
            : kGuideFile;
    showTextFile(this, guide, TextEncoding::Utf8);
}

void MainWindow::addLanguageMenu(QMenu* settings) {
    // In Chinese its title carries the English word as well, so that whoever
    // finds the station in Chinese and cannot read it finds the way to
    // English; the choices name each language in its own script, so the way
    // back is found too.
    if (!m_languageMenu) {
        m_languageMenu = new QMenu(this);
        setSourceText(m_languageMenu->menuAction(), QT_TR_NOOP("语言 / Language"));
        m_languageMenu->setObjectName(QStringLiteral("menuLanguage"));
        auto* group = new QActionGroup(m_languageMenu);
        const std::pair<Language, QString> choices[] = {
            {Language::Chinese, QStringLiteral("中文")},
            {Language::English, QStringLiteral("English")}};
        for (const auto& [language, name] : choices) {
            QAction* choice = m_languageMenu->addAction(name);
            choice->setObjectName(QStringLiteral("language_") + languageKeyValue(language));
            choice->setCheckable(true);
            choice->setActionGroup(group);
            connect(choice, &QAction::triggered, this,
                    [this, language = language] { chooseLanguage(language); });
        }
        connect(m_languageMenu, &QMenu::aboutToShow, this, &MainWindow::updateLanguageChecks);
        m_languageMenu->setToolTipsVisible(true);
        updateLanguageChecks();
    }
    settings->addSeparator();
    settings->addMenu(m_languageMenu);
}

void MainWindow::updateLanguageChecks() {
    if (!m_languageMenu)
        return;
    const Language now = installedLanguage();
    for (QAction* choice : m_languageMenu->actions()) {
        choice->setChecked(choice->objectName() ==
                           QStringLiteral("language_") + languageKeyValue(now));
        // What does not follow at once.
        choice->setToolTip(
            tr("已打开的报告和帮助窗口中的文字、提示框以及单元记录中已有的行保持原来的语言。"));
    }
}

void MainWindow::chooseLanguage(Language language) {
    m_app.setProfileValue(kLanguageKey, languageKeyValue(language));
    if (language != installedLanguage())
        installLanguage(language);
    updateLanguageChecks();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}

void MainWindow::retranslateUi() {
    setTitle(m_port > 0 ? portTitle() : loadQString(TextId::AppTitle));
    // Menus and actions made with a text of their own.
    for (QAction* action : findChildren<QAction*>()) {
        const QByteArray source = action->property(kSourceText).toByteArray();
        if (!source.isEmpty())
            action->setText(tr(source.constData()));
    }
    // The commands' prompts and tooltips come from the string table.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setStatusTip(prompt(it.key()));
        it.value()->setToolTip(tooltip(it.key()));
    }
    if (m_switchOperatorAction)
        m_switchOperatorAction->setStatusTip(tr("由另一位操作员登录使用本机"));
    if (m_traceAction)
        m_traceAction->setStatusTip(tr("显示与仪器之间收发的每一组数据"));
    if (auto* toolBar = findChild<QToolBar*>(QStringLiteral("toolBar")))
        toolBar->setWindowTitle(tr("工具栏"));
    if (m_idleText)
        m_idleText->setText(loadQString(TextId::Idle));
    for (QLabel* pane : statusBar()->findChildren<QLabel*>())
        if (const QVariant id = pane->property("textId"); id.isValid())
            pane->setText(loadQString(id.toInt()));
    if (m_linkState && m_lineDown)
        m_linkState->setText(tr("串口连接中断，正在重新打开…"));
    if (m_resultsWaiting)
        m_resultsWaiting->setText(tr("%1 个结果等待存入结果库").arg(m_resultsWaitingCount));
    if (m_limsWaiting)
        m_limsWaiting->setText(tr("%1 个结果等待写入LIMS目录").arg(m_limsWaitingCount));
    if (m_reportsFolderLabel)
        m_reportsFolderLabel->setText(tr("报告目录: %1").arg(m_app.reportsFolder));
    updateLanguageChecks();
    // The operator's name and the refusals of the commands.
    if (m_session && m_session->inUse())
        showOperator();
    // The painted background.
    m_workspace->viewport()->update();
}

void MainWindow::onAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::onPortSettings() {
    SerialChannel* channel = m_link->channel();
    if (!channel)
        return;
    PortSettingsDialog dialog(channel->getLineSettings(), int(channel->getPortNumber()), this);
    dialog.exec();
}

void MainWindow::onCheckLimits() {
    CheckLimitsDialog dialog(m_app.checkLimits, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    recordSettingChanges(
        limitChanges(m_app.checkLimits, dialog.limits(), actorName(), actorFullName()));
    m_app.checkLimits = dialog.limits();
    QSettings profile(m_app.profileCompany(), kProfileApplication);
    m_app.checkLimits.save(profile);
}

void MainWindow::onDeleteTubes() {
    const TubeList before = m_app.tubes;
    TubeDeletionDialog dialog(m_app.tubes, this);
    dialog.exec();
    recordSettingChanges(tubeDeletions(before, m_app.tubes, actorName(), actorFullName()));
}

void MainWindow::showLineFailure(const QString& text) {
    // At most one line-failure box at a time; the channel carries on.
    if (!isMessageBoxOpen(kLineFailureCaption))
        zelvMessageBox(nullptr, kLineFailureCaption, text, QMessageBox::Critical);
}

void MainWindow::setOperatorSession(OperatorSession* session) {
    m_session = session;
    if (m_recorder)
        m_recorder->setOperatorProvider([session] { return session->operatorName(); });
    if (!session->inUse())
        return;
    if (m_fileMenu && !m_fileMenu->actions().contains(m_switchOperatorAction))
        m_fileMenu->insertAction(m_actions[ID_APP_EXIT], m_switchOperatorAction);
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu->objectName() == QLatin1String("menuSettings") ||
            menu->objectName() == QLatin1String("menuMethods"))
            menu->setToolTipsVisible(true);
    addAuditAction();
    connect(session, &OperatorSession::operatorChanged, this, &MainWindow::showOperator);
    connect(session, &OperatorSession::lockedChanged, this, &MainWindow::showOperator);
    showOperator();
}

void MainWindow::showOperator() {
    if (m_operatorLabel) {
        m_operatorLabel->setText(m_session ? m_session->operatorText() : QString());
        m_operatorLabel->setVisible(!m_operatorLabel->text().isEmpty());
    }
    applyPermissions();
}

void MainWindow::applyPermissions() {
    if (!m_session)
        return;
    // Each command with the tooltip it has of its own (none: its text).
    struct Guarded {
        QAction* action;
        Action what;
        QString ownToolTip;
    };
    std::vector<Guarded> commands = {
        {m_actions.value(ID_PORT_SETTINGS), Action::ChangePort, tooltip(ID_PORT_SETTINGS)},
        {m_actions.value(ID_DELETE_TUBES), Action::DeleteTubes, tooltip(ID_DELETE_TUBES)},
        {m_checkLimitsAction, Action::ChangeLimits, QString()},
    };
    for (const MethodCommand& method : kMethodCommands)
        commands.push_back({m_actions.value(method.id), Action::ChangeMethod, tooltip(method.id)});
    for (const Guarded& command : commands) {
        if (!command.action)
            continue;
        const QString refusal = m_session->refusal(command.what);
        command.action->setEnabled(refusal.isEmpty());
        command.action->setToolTip(refusal.isEmpty() ? command.ownToolTip : refusal);
    }
    const QString runRefusal = m_session->refusal(Action::RunTest);
    for (QMdiSubWindow* window : m_workspace->subWindowList())
        if (auto* frame = qobject_cast<UnitWindow*>(window))
            frame->view()->setStartRefusal(runRefusal);
    if (m_resultsWindow) {
        m_resultsWindow->setDropFolderRefusal(m_session->refusal(Action::ChangeLimsFolder));
        m_resultsWindow->setSigner(m_session->operatorName(), m_session->refusal(Action::SignRuns));
    }
}
