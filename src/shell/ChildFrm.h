// CChildFrame is the frame of one unit window. The operator cannot close it;
// it lives until the main window closes. On every size notification that is
// not a maximise, it puts itself back into its column of the workspace: unit
// n (from the title 测定单元n) stands in column n - 1 of six equal columns
// across the main window's client area, from 250 pixels below the top of the
// workspace to 48 pixels above the bottom of the client area.
#pragma once

#include <QMdiSubWindow>
#include <QRect>

class CMainFrame;
class CZELVDoc;
class CZELVView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(CZELVDoc* document, CZELVView* view, CMainFrame* mainFrame);

    CZELVDoc* Document() const { return m_pDocument; }
    CZELVView* View() const { return m_pView; }

    // The column rectangle, in workspace coordinates, for a unit window with
    // this title in a main window whose client area is `client` wide and high.
    static QRect ColumnRect(const QString& title, const QSize& client);
    // Moves the window (its icon, when minimised) into its column; returns
    // the column rectangle.
    QRect PlaceInColumn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CZELVDoc* m_pDocument;
    CZELVView* m_pView;
    CMainFrame* m_pMainFrame;
    bool m_bPlacing = false;
};
