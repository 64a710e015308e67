// UnitWindow is the frame of one unit window. The operator cannot close it
// (it shows no close box, and its window menu has no Close); it lives until the
// main window closes. On every size notification that is not a maximise, it
// puts itself back into its column of the workspace: unit n (from the title
// 测定单元n) stands in column n - 1 of six equal columns across the workspace,
// from 250 pixels below the workspace's top down to its bottom. Where the
// workspace is too low for the whole form below 250 pixels (a small screen),
// the column starts higher, so the form is never cut off.
#pragma once

#include <QMdiSubWindow>
#include <QRect>

class MainWindow;
class UnitDocument;
class UnitView;

class UnitWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    UnitWindow(UnitDocument* document, UnitView* view, MainWindow* mainFrame);

    UnitDocument* document() const { return m_document; }
    UnitView* view() const { return m_view; }

    // The column rectangle, in workspace coordinates, for a unit window with
    // this title in a workspace of this size, for a window at least
    // `windowHeight` high.
    static QRect columnRect(const QString& title, const QSize& workspace, int windowHeight = 0);
    // Moves the window (its icon, when minimised) into its column; returns
    // the column rectangle.
    QRect placeInColumn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    UnitDocument* m_document;
    UnitView* m_view;
    MainWindow* m_mainFrame;
    bool m_placing = false;
    int m_restoredHeight = 0; // the least height of the window when not minimised
};
