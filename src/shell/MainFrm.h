// CMainFrame is the main window: the workspace with the unit windows, the
// menus, toolbar and status bar, and the link supervisor.
//
// Link supervisor. StartLink opens the one CSerialPort on port 1 or 2 (the
// first number of the port setting), sends the first PresenceQuery and arms
// the watchdog: timer 1 polls again after 3000 ms and then every 500 ms with
// the "出错：通讯失败!" box (never two at once); timer 2 gives up after
// 10000 ms and marks every unit absent. An accepted presence list stops both
// and is confirmed. Every received block is parsed by itself from its first
// byte (no carry-over) and dropped until all six units have registered.
//
// Losing the line. When the device hangs up or fails, the port is closed,
// runs under way stop, every unit shows absent and the operator is told once
// (a box and a status-bar pane). Timer 3 opens the same device again every
// 2000 ms; once it opens, the link starts as at start-up and the presence
// list brings the units back.
//
// Unit slots. Entry i of the slot table is the unit with number i + 1 on the
// wire. Units register in creation order; the counter wraps, so a seventh
// unit window takes entry 0 and from then on receives unit 1's frames.
#pragma once

#include "shell/FrameClient.h"
#include "shell/WindowTimers.h"

#include <QMainWindow>
#include <QMap>
#include <array>
#include <memory>

class CChildFrame;
class CInstanceIdentity;
class CSerialPort;
class CZELVApp;
class CZELVView;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;

class CMainFrame : public QMainWindow {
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

    explicit CMainFrame(CZELVApp& app);
    ~CMainFrame() override;

    // The creation step: toolbar, status bar, then the link start.
    // Returns 0, or -1 when the main window cannot be made (port not opened).
    int OnCreate();
    int StartLink();
    void OnTimer(int id);
    void OnSerialBlock(const QByteArray& block, int portNumber);

    void RegisterUnit(CZELVView* unit);
    void UnregisterUnit(CZELVView* unit);
    int NextSlot() const { return m_nNextSlot; }
    CSerialPort* GetSerialPort() const { return m_pSerialPort.get(); }
    CZELVView* UnitInSlot(int slot) const { return m_pUnitSlots[std::size_t(slot)]; }

    // Creates one more unit: document, frame and view (the new-document command).
    CChildFrame* NewUnitWindow();
    // Tile, cascade and arrange: every unit window back into its column.
    void ArrangeUnits();
    QMdiArea* Workspace() const;
    QAction* CommandAction(int id) const;
    bool IsTimerActive(int id) const { return m_timers.IsActive(id); }

    // Commands.
    void OnMethod(int method);
    void OnHelp();
    void OnAbout();
    void OnPortSettings();
    void OnDeleteTubes();

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void AddFileMenu();
    void AddViewMenu();
    void BuildMenu128();
    void BuildMenu129();
    void BuildToolBar();
    void BuildStatusBar();
    void UpdateMethodChecks();
    void ShowLineFailure(const QString& text);
    bool OpenPort(unsigned port);
    void BeginLink();
    void OnLineLost(const QString& reason);
    void ReopenLine();
    void SetTitle(const QString& title);
    QAction* AddAction(int id, const QString& text, const QKeySequence& shortcut = {});

    CZELVApp& m_app;
    std::unique_ptr<CSerialPort> m_pSerialPort;
    std::array<CZELVView*, 6> m_pUnitSlots{};
    int m_nNextSlot = 0;
    QString m_strTitle;
    int m_nDocumentCounter = 0;
    bool m_bMenu129 = false;
    CWindowTimers m_timers{this};
    QMdiArea* m_pWorkspace = nullptr;
    QLabel* m_pLinkState = nullptr;
    CFrameClient m_wndClient;
    std::unique_ptr<CInstanceIdentity> m_identity;
    QMap<int, QAction*> m_actions;
};
