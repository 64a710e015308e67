#include "ui/MainWindow.h"

#include "core/link/Protocol.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/SerialChannel.h"
#include "ui/Icons.h"
#include "core/text/Strings.h"
#include "ui/AboutDialog.h"
#include "ui/UnitWindow.h"
#include "ui/TubeDeletionDialog.h"
#include "ui/WorkspacePainter.h"
#include "ui/InstanceIdentity.h"
#include "ui/MessageBox.h"
#include "ui/PortSettingsDialog.h"
#include "ui/TextViewer.h"
#include "ui/UnitWindowStyle.h"
#include "core/settings/StationSettings.h"
#include "ui/UnitDocument.h"
#include "core/unit/MeasuringUnit.h"
#include "ui/UnitView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolBar>
#include <cstdio>

namespace {
// One window for each unit on the line.
constexpr int kUnitWindows = 6;

const QString kLinkCaption = QStringLiteral("QDV2出错");
const QString kLineFailureCaption = QStringLiteral("Application Error");

// The status-line prompt of a command: its text up to the tooltip part.
QString Prompt(int id) {
    return LoadQString(id).section(QLatin1Char('\n'), 0, 0);
}
QString Tooltip(int id) {
    return LoadQString(id).section(QLatin1Char('\n'), 1, 1);
}

} // namespace

namespace {
// The measuring-method commands, in menu order, with the value each stores.
struct MethodCommand {
    int id;
    int method;
    const char* text;
};
constexpr MethodCommand kMethodCommands[] = {{MainWindow::ID_METHOD_1, 1, "国标1:1"},
                                             {MainWindow::ID_METHOD_2, 2, "涤纶2:3"},
                                             {MainWindow::ID_METHOD_3, 3, "邻二氯苯"},
                                             {MainWindow::ID_METHOD_4, 4, "聚氯乙烯"}};
} // namespace

MainWindow::MainWindow(StationSettings& app) : m_app(app), m_link(std::make_unique<LinkSupervisor>()) {
    SetTitle(LoadQString(128));
    // The title is the program's own: a maximised unit window does not add
    // its name to it.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        if (title != m_strTitle)
            setWindowTitle(m_strTitle);
    });
    setWindowIcon(AppIcon());
    UnitWindowStyle::Install();
    // The identity by which a second running program finds this one.
    m_identity = std::make_unique<InstanceIdentity>(app.InstanceName());
    m_identity->ListenWhenFree();

    m_pWorkspace = new QMdiArea(this);
    setCentralWidget(m_pWorkspace);
    // The painter of the workspace's background hooks on at once.
    m_wndClient.Attach(m_pWorkspace);
    BuildActions();
    BuildMenu128();
}

MainWindow::~MainWindow() {
    // The unit windows go first, each leaving the slot table as it goes, so
    // no block reaches a unit that is being destroyed.
    const auto windows = m_pWorkspace->subWindowList();
    for (QMdiSubWindow* window : windows)
        delete window;
    m_link.reset();
}

QMdiArea* MainWindow::Workspace() const {
    return m_pWorkspace;
}

int MainWindow::OnCreate() {
    BuildToolBar();
    BuildStatusBar();
    return StartLink();
}

int MainWindow::StartLink() {
    int port = 1;
    int baud = 0, dataBits = 0, stopBits = 0;
    char parity = 'N';
    const QByteArray setting = m_app.m_szPortSetting.toLatin1();
    std::sscanf(setting.constData(), "%d,%d,%c,%d,%d", &port, &baud, &parity, &dataBits, &stopBits);
    SetTitle(QStringLiteral("QDV-2 型自动粘度测定仪:COM%1").arg(port));

    connect(m_link.get(), &LinkSupervisor::channelFailure, this, &MainWindow::ShowLineFailure);
    connect(m_link.get(), &LinkSupervisor::communicationFailing, this,
            &MainWindow::ShowCommunicationFailing);
    connect(m_link.get(), &LinkSupervisor::lineLost, this, &MainWindow::ShowLineLost);
    connect(m_link.get(), &LinkSupervisor::lineRestored, this, [this] {
        if (m_pLinkState)
            m_pLinkState->hide();
    });
    if (!m_link->start(port)) {
        ZelvWarning(this, QStringLiteral("串口初始化出错!"));
        return -1;
    }
    return 0;
}

SerialChannel* MainWindow::GetSerialPort() const {
    return m_link->channel();
}

MeasuringUnit* MainWindow::UnitInSlot(int slot) const {
    return m_link->unitInSlot(slot);
}

UnitWindow* MainWindow::WindowOfSlot(int slot) const {
    MeasuringUnit* unit = m_link->unitInSlot(slot);
    for (QMdiSubWindow* window : m_pWorkspace->subWindowList())
        if (auto* frame = qobject_cast<UnitWindow*>(window); frame && unit &&
                                                              &frame->View()->Unit() == unit)
            return frame;
    return nullptr;
}

bool MainWindow::IsTimerActive(int id) const {
    return m_link->isTimerActive(id);
}

void MainWindow::ShowCommunicationFailing() {
    // The box's own loop keeps polling and dispatching; the caption check
    // keeps a second box from opening meanwhile.
    if (!IsMessageBoxOpen(kLinkCaption))
        ZelvMessageBox(this, kLinkCaption, QStringLiteral("出错：通讯失败!"),
                       QMessageBox::Critical);
}

void MainWindow::ShowLineLost() {
    if (m_pLinkState) {
        m_pLinkState->setText(QStringLiteral("串口连接中断，正在重新打开…"));
        m_pLinkState->show();
    }
    // Once per outage; the box's own loop keeps the reopening going.
    if (!IsMessageBoxOpen(kLinkCaption))
        ZelvMessageBox(this, kLinkCaption,
                       QStringLiteral("出错：串口连接中断!\n"
                                      "正在进行的测定已停止；串口恢复后自动重新连接仪器。"),
                       QMessageBox::Critical);
}

UnitWindow* MainWindow::NewUnitWindow() {
    // One window per unit on the line: a seventh would take over unit 1's
    // slot and receive its frames and results.
    if (m_pWorkspace->subWindowList().size() >= kUnitWindows)
        return nullptr;
    auto* document = new UnitDocument(QStringLiteral("测定单元%1").arg(++m_nDocumentCounter));
    auto* unit = new MeasuringUnit(m_link->nextSlot(), m_app, *m_link);
    auto* view = new UnitView(*unit, m_app.tubes);
    unit->setParent(view); // the unit lives as long as its window
    auto* frame = new UnitWindow(document, view, this);
    m_pWorkspace->addSubWindow(frame, frame->windowFlags());
    if (!m_bMenu129)
        BuildMenu129();
    frame->show();
    m_link->registerUnit(unit);
    m_actions[ID_FILE_NEW]->setEnabled(m_pWorkspace->subWindowList().size() < kUnitWindows);
    return frame;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A dialog or box still open over the window (the program may be ended
    // from outside at any moment) is closed first: its caller returns from
    // its loop before anything is torn down, so no handler is left running
    // on a destroyed unit. The windows themselves go with the main window.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    // From here on no received block reaches a unit.
    m_link->dropAllUnits();
    event->accept();
}

void MainWindow::ArrangeUnits() {
    // QMdiArea's own tiling would re-tile on every later resize of the main
    // window; the units only move when they themselves are resized.
    for (QMdiSubWindow* window : m_pWorkspace->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<UnitWindow*>(window);
        if (!frame)
            continue;
        if (frame->isMaximized())
            frame->showNormal();
        frame->PlaceInColumn();
    }
}

void MainWindow::SetTitle(const QString& title) {
    m_strTitle = title;
    setWindowTitle(title);
}

QAction* MainWindow::CommandAction(int id) const {
    return m_actions.value(id);
}

QAction* MainWindow::AddAction(int id, const QString& text, const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setData(id);
    action->setStatusTip(Prompt(id));
    if (!Tooltip(id).isEmpty())
        action->setToolTip(Tooltip(id));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    m_actions.insert(id, action);
    addAction(action);
    return action;
}

void MainWindow::BuildActions() {
    QStyle* s = style();
    AddAction(ID_FILE_NEW, QStringLiteral("新建"), QKeySequence(Qt::CTRL | Qt::Key_N))
        ->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    connect(m_actions[ID_FILE_NEW], &QAction::triggered, this, [this] { NewUnitWindow(); });

    AddAction(ID_FILE_OPEN, QStringLiteral("打开(&O)...\tCtrl+O"),
              QKeySequence(Qt::CTRL | Qt::Key_O))
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    connect(m_actions[ID_FILE_OPEN], &QAction::triggered, this, [this] {
        if (auto* frame = qobject_cast<UnitWindow*>(m_pWorkspace->activeSubWindow()))
            frame->Document()->OnFileOpen(this);
    });

    AddAction(ID_FILE_SAVE, QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(m_actions[ID_FILE_SAVE], &QAction::triggered, this, [this] {
        if (auto* frame = qobject_cast<UnitWindow*>(m_pWorkspace->activeSubWindow()))
            frame->Document()->OnFileSave(this);
    });

    // Standard commands without a handler: shown, never enabled.
    struct Unhandled {
        int id;
        const char* text;
        QList<QKeySequence> keys;
    };
    const Unhandled unhandled[] = {
        {ID_EDIT_CUT,
         "剪切",
         {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
        {ID_EDIT_COPY,
         "复制",
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)}},
        {ID_EDIT_PASTE,
         "粘贴",
         {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
        {ID_EDIT_UNDO,
         "撤消",
         {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)}},
        {ID_FILE_PRINT, "打印", {}},
        {ID_NEXT_PANE, "下一窗格", {QKeySequence(Qt::Key_F6)}},
        {ID_PREV_PANE, "前一窗格", {QKeySequence(Qt::SHIFT | Qt::Key_F6)}},
    };
    for (const Unhandled& command : unhandled) {
        QAction* action = AddAction(command.id, QString::fromUtf8(command.text));
        action->setShortcuts(command.keys);
        action->setEnabled(false);
    }
    m_actions[ID_EDIT_CUT]->setIcon(s->standardIcon(QStyle::SP_DialogDiscardButton));
    m_actions[ID_EDIT_COPY]->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    m_actions[ID_EDIT_PASTE]->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_actions[ID_FILE_PRINT]->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));

    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        QAction* toggle = AddAction(id, id == ID_VIEW_TOOLBAR ? QStringLiteral("工具栏(&T)")
                                                              : QStringLiteral("状态栏(&S)"));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QAction::triggered, this, [this, id](bool on) {
            QWidget* bar =
                id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(findChild<QToolBar*>()) : statusBar();
            if (bar)
                bar->setVisible(on);
        });
    }

    AddAction(ID_APP_EXIT, QStringLiteral("退出(&X)"));
    connect(m_actions[ID_APP_EXIT], &QAction::triggered, this, &QWidget::close);

    AddAction(ID_APP_ABOUT, QStringLiteral("关于 ZELV(&A)..."))
        ->setIcon(s->standardIcon(QStyle::SP_MessageBoxQuestion));
    connect(m_actions[ID_APP_ABOUT], &QAction::triggered, this, &MainWindow::OnAbout);

    AddAction(ID_HELP, QStringLiteral("帮助文件(&H)"));
    connect(m_actions[ID_HELP], &QAction::triggered, this, &MainWindow::OnHelp);

    AddAction(ID_PORT_SETTINGS, QStringLiteral("串口参数(&C)"));
    connect(m_actions[ID_PORT_SETTINGS], &QAction::triggered, this, &MainWindow::OnPortSettings);
    AddAction(ID_DELETE_TUBES, QStringLiteral("删除粘度管号(&D)"));
    connect(m_actions[ID_DELETE_TUBES], &QAction::triggered, this, &MainWindow::OnDeleteTubes);

    for (const MethodCommand& command : kMethodCommands) {
        QAction* action = AddAction(command.id, QString::fromUtf8(command.text));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, method = command.method] { OnMethod(method); });
    }

    // Every arrangement ends with each unit in its column.
    AddAction(ID_WINDOW_CASCADE, QStringLiteral("层叠(&C)"));
    connect(m_actions[ID_WINDOW_CASCADE], &QAction::triggered, this, &MainWindow::ArrangeUnits);
    AddAction(ID_WINDOW_TILE, QStringLiteral("平铺(&T)"));
    connect(m_actions[ID_WINDOW_TILE], &QAction::triggered, this, &MainWindow::ArrangeUnits);
    AddAction(ID_WINDOW_ARRANGE, QStringLiteral("排列图标(&A)"));
    connect(m_actions[ID_WINDOW_ARRANGE], &QAction::triggered, this, &MainWindow::ArrangeUnits);
}

void MainWindow::AddFileMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file->addAction(m_actions[ID_FILE_OPEN]);
    file->addSeparator();
    file->addAction(m_actions[ID_APP_EXIT]);
}

void MainWindow::AddViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("查看(&V)"));
    view->addAction(m_actions[ID_VIEW_TOOLBAR]);
    view->addAction(m_actions[ID_VIEW_STATUS_BAR]);
}

// Menu 128: only while no unit window exists.
void MainWindow::BuildMenu128() {
    menuBar()->clear();
    AddFileMenu();
    AddViewMenu();
    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(m_actions[ID_APP_ABOUT]);
}

void MainWindow::BuildMenu129() {
    m_bMenu129 = true;
    QMenuBar* bar = menuBar();
    bar->clear();
    AddFileMenu();

    QMenu* settings = bar->addMenu(QStringLiteral("设置(&E)"));
    settings->setObjectName(QStringLiteral("menuSettings"));
    settings->addAction(m_actions[ID_PORT_SETTINGS]);
    settings->addAction(m_actions[ID_DELETE_TUBES]);
    QMenu* methods = settings->addMenu(QStringLiteral("测定方法"));
    methods->setObjectName(QStringLiteral("menuMethods"));
    for (const MethodCommand& command : kMethodCommands)
        methods->addAction(m_actions[command.id]);
    connect(methods, &QMenu::aboutToShow, this, &MainWindow::UpdateMethodChecks);
    connect(settings, &QMenu::aboutToShow, this, &MainWindow::UpdateMethodChecks);

    AddViewMenu();

    QMenu* window = bar->addMenu(QStringLiteral("窗口(&W)"));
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
        for (QMdiSubWindow* sub : m_pWorkspace->subWindowList()) {
            QAction* pick =
                window->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
            pick->setCheckable(true);
            pick->setChecked(sub == m_pWorkspace->activeSubWindow());
            connect(pick, &QAction::triggered, sub,
                    [this, sub] { m_pWorkspace->setActiveSubWindow(sub); });
        }
    });

    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(m_actions[ID_HELP]);
    help->addAction(m_actions[ID_APP_ABOUT]);
}

void MainWindow::BuildToolBar() {
    auto* toolBar = new QToolBar(QStringLiteral("工具栏"), this);
    toolBar->setObjectName(QStringLiteral("toolbar59392"));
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

void MainWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar59393"));
    auto* idle = new QLabel(LoadQString(57345), bar);
    idle->setObjectName(QStringLiteral("idleText"));
    bar->addWidget(idle, 1);
    // The state of the line while it is down; a pane of its own, so no
    // command prompt hides it.
    m_pLinkState = new QLabel(bar);
    m_pLinkState->setObjectName(QStringLiteral("linkState"));
    bar->addPermanentWidget(m_pLinkState);
    m_pLinkState->hide();
    // Caps Lock, Num Lock and Scroll Lock panes.
    for (int id : {59137, 59138, 59139}) {
        auto* pane = new QLabel(LoadQString(id), bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(id));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setEnabled(false);
        bar->addPermanentWidget(pane);
    }
    // The idle text stands whenever no command prompt is shown.
    connect(bar, &QStatusBar::messageChanged, idle,
            [idle](const QString& message) { idle->setVisible(message.isEmpty()); });
}

void MainWindow::UpdateMethodChecks() {
    for (const MethodCommand& command : kMethodCommands)
        m_actions[command.id]->setChecked(m_app.measureMethod == command.method);
}

void MainWindow::OnMethod(int method) {
    m_app.measureMethod = method;
    UpdateMethodChecks();
}

void MainWindow::OnHelp() {
    ShowTextFile(this, QStringLiteral("help.txt"), TextEncoding::Utf8);
}

void MainWindow::OnAbout() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnPortSettings() {
    SerialChannel* channel = m_link->channel();
    if (!channel)
        return;
    PortSettingsDialog dialog(channel->GetLineSettings(), int(channel->GetPortNumber()), this);
    dialog.exec();
}

void MainWindow::OnDeleteTubes() {
    TubeDeletionDialog dialog(m_app.tubes, this);
    dialog.exec();
}

void MainWindow::ShowLineFailure(const QString& text) {
    // At most one line-failure box at a time; the channel carries on.
    if (!IsMessageBoxOpen(kLineFailureCaption))
        ZelvMessageBox(nullptr, kLineFailureCaption, text, QMessageBox::Critical);
}
