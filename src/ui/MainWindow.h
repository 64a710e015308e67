// MainWindow is the main window: the workspace with the unit windows, the
// menus, toolbar and status bar. It owns the station's LinkSupervisor and
// shows what the link tells: the "出错：通讯失败!" box while polls go
// unanswered (never two at once), the channel's failure boxes, and a box and a
// status-bar pane while the line is lost (the box closes by itself once the
// instrument has reported its units again).
//
// Closing. While runs are under way, closing asks first, naming their units;
// on 是 each is stopped as its Stop would (its StopRun goes out before the
// line closes, and the run is recorded as stopped), on 否 nothing closes. A
// request to end from outside (a signal, the end of the session) does the
// same without asking.
//
// Each unit window holds one MeasuringUnit, registered with the supervisor in
// creation order (entry i of the slot table is unit number i + 1 on the wire);
// there are never more than six.
#pragma once

#include "core/results/ChainEvent.h"
#include "core/text/Language.h"
#include "ui/WorkspacePainter.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <memory>

class UnitWindow;
class InstanceIdentity;
class SerialChannel;
class StationSettings;
class LinkSupervisor;
class MeasuringUnit;
class ProtocolTrace;
class TraceWindow;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;

class OperatorSession;
class AuditWindow;
class ResultsRecorder;
class ResultsWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Command numbers of the program's own commands and of the standard ones.
    enum Command {
        ID_PORT_SETTINGS = 32771,
        ID_METHOD_3 = 32772,
        ID_METHOD_1 = 32773,
        ID_METHOD_2 = 32774,
        ID_METHOD_4 = 32775,
        ID_DELETE_TUBES = 32776,
        ID_FILE_NEW = 57600,
        ID_FILE_OPEN = 57601,
        ID_FILE_SAVE = 57603,
        ID_EDIT_COPY = 57634,
        ID_EDIT_CUT = 57635,
        ID_EDIT_PASTE = 57637,
        ID_EDIT_UNDO = 57643,
        ID_FILE_PRINT = 57607,
        ID_WINDOW_ARRANGE = 57649,
        ID_WINDOW_CASCADE = 57650,
        ID_WINDOW_TILE = 57651,
        ID_APP_ABOUT = 57664,
        ID_APP_EXIT = 57665,
        ID_HELP = 57670,
        ID_NEXT_PANE = 57680,
        ID_PREV_PANE = 57681,
        ID_VIEW_TOOLBAR = 59392,
        ID_VIEW_STATUS_BAR = 59393,
    };

    explicit MainWindow(StationSettings& app);
    ~MainWindow() override;

    // The creation step: the link start, then the icon, menus, toolbar and
    // status bar. Returns 0, or -1 when the main window cannot be made (port
    // not opened).
    int onCreate();
    int startLink();

    LinkSupervisor& link() const { return *m_link; }
    // Every block on the line passes through it, whether or not it writes a
    // file; the trace window shows what it announces.
    ProtocolTrace& protocolTrace() const { return *m_trace; }
    // Appends the trace to `path` from now on; false (said on standard error
    // and in the status bar) when the file cannot be opened.
    bool traceTo(const QString& path);
    SerialChannel* getSerialPort() const;
    MeasuringUnit* unitInSlot(int slot) const;
    // The unit window whose unit has this slot, or nullptr.
    UnitWindow* windowOfSlot(int slot) const;

    // Creates one more unit: document, frame and view (the new-document command).
    UnitWindow* newUnitWindow();
    // Tile, cascade and arrange: every unit window back into its column.
    void arrangeUnits();
    QMdiArea* workspace() const;
    QAction* commandAction(int id) const;
    bool isTimerActive(int id) const;

    // Closes as close() would, but without asking: the program is ended from
    // outside. Runs under way are stopped and recorded all the same.
    void closeWithoutAsking();
    // Stops the runs under way (each recorded as stopped), without asking.
    void stopRuns();

    // Records every run of every unit, now and later; the status bar shows
    // how many results wait for the store.
    void setResultsRecorder(ResultsRecorder* recorder);

    // Who works at the station: the status bar names them, 文件 > 切换操作员
    // is there, and the commands follow their roles, once the store has
    // accounts. Without a session, or with a store without accounts,
    // everything is as it always was.
    void setOperatorSession(OperatorSession* session);
    OperatorSession* operatorSession() const { return m_session; }
    QAction* switchOperatorAction() const { return m_switchOperatorAction; }
    QAction* checkLimitsAction() const { return m_checkLimitsAction; }
    // 设置 > 审计记录, there once the store has accounts.
    QAction* auditAction() const { return m_auditAction; }

    // Commands.
    void onMethod(int method);
    void onHelp();
    void onAbout();
    void onPortSettings();
    void onDeleteTubes();
    void onCheckLimits();
    // Opens the results window, or brings it forward.
    ResultsWindow* onResults();
    // Opens the live trace window, or brings it to the front.
    TraceWindow* onTrace();
    // Opens the audit window (设置 > 审计记录), or brings it forward.
    AuditWindow* onAudit();

    // 设置 > 语言 / Language: the language menu, there with the settings menu.
    QMenu* languageMenu() const { return m_languageMenu; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Menus, titles and the status bar in the language installed now.
    void retranslateUi();
    void addLanguageMenu(QMenu* settings);
    void updateLanguageChecks();
    // Writes the choice to the profile and installs it.
    void chooseLanguage(Language language);
    QString portTitle() const;
    // Gives an action (or a menu's action) its text in the language
    // installed, and keeps the source for the next change of language.
    void setSourceText(QAction* action, const char* source);
    QMenu* addMenu(QWidget* to, const char* source);
    void buildActions();
    void addFileMenu();
    void addViewMenu();
    void buildStartMenu();
    void buildUnitMenu();
    void buildToolBar();
    void buildStatusBar();
    void updateMethodChecks();
    void showLineFailure(const QString& text);
    void showCommunicationFailing();
    void showLineLost();
    void onLinked();
    void setTitle(const QString& title);
    void showTraceFailure(const QString& text);
    // The person signed in: the status bar, the commands their roles allow.
    void showOperator();
    void applyPermissions();
    // The results store the windows read: the recorder's, else the profile's.
    QString resultsStoreUrl() const;
    // Puts 设置 > 审计记录 in the settings menu while the store has accounts.
    void addAuditAction();
    QAction* addCommand(int id, const char* source, const QKeySequence& shortcut = {});

    StationSettings& m_app;
    std::unique_ptr<ProtocolTrace> m_trace; // outlives the link
    std::unique_ptr<LinkSupervisor> m_link;
    QAction* m_traceAction = nullptr;
    QPointer<TraceWindow> m_traceWindow;
    QLabel* m_traceState = nullptr;
    QLabel* m_idleText = nullptr;
    QLabel* m_reportsFolderLabel = nullptr;
    QMenu* m_languageMenu = nullptr;
    int m_port = 0;
    int m_resultsWaitingCount = 0;
    int m_limsWaitingCount = 0;
    // The text of the line-lost box while it is open.
    QString m_lineLostShown;
    QString m_title;
    int m_documentCounter = 0;
    bool m_unitMenuBuilt = false;
    bool m_closingUnasked = false;
    bool m_lineDown = false;
    QMdiArea* m_workspace = nullptr;
    QLabel* m_linkState = nullptr;
    QLabel* m_resultsWaiting = nullptr;
    QLabel* m_limsWaiting = nullptr;
    ResultsRecorder* m_recorder = nullptr;
    // Who changes a setting: the signed-in account, or this computer's login.
    QString actorName() const;
    QString actorFullName() const;
    // Puts the changes in the results store's history (through the outbox).
    void recordSettingChanges(const std::vector<ChainEvent>& events);
    QAction* m_resultsAction = nullptr;
    QAction* m_switchOperatorAction = nullptr;
    QAction* m_checkLimitsAction = nullptr;
    QAction* m_auditAction = nullptr;
    QPointer<AuditWindow> m_auditWindow;
    QMenu* m_fileMenu = nullptr;
    QLabel* m_operatorLabel = nullptr;
    OperatorSession* m_session = nullptr;
    QPointer<ResultsWindow> m_resultsWindow;
    WorkspacePainter m_client;
    std::unique_ptr<InstanceIdentity> m_identity;
    QMap<int, QAction*> m_actions;
};
