// The painter of the main window's workspace: medium grey, with the
// instrument's name in large light-grey type and the maker's name below it,
// centred in the upper part that the unit windows leave free.
//
// It hooks onto the workspace after the workspace exists: every paint of the
// workspace background comes here, everything else stays the workspace's.
// The picture is composed off-screen and reaches the screen in one copy; the
// fonts and the image are made anew for every paint, nothing is kept.
#pragma once

#include <QMdiArea>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>

// Where the two lines go in a workspace of W x H, given the measured size of
// each line (w1 x h1, w2 x h2). Integer arithmetic truncating toward zero, so
// a line wider than the workspace gets a negative x and is clipped on both
// sides.
struct WorkspaceLayout {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool operator==(const WorkspaceLayout&) const = default;
};
WorkspaceLayout workspaceLayout(int W, int H, int w1, int h1, int w2, int h2);

class WorkspacePainter : public QObject {
public:
    WorkspacePainter() = default;
    ~WorkspacePainter() override;

    // Hooks onto the workspace; nothing is drawn until it next paints.
    void attach(QMdiArea* workspace);

    // The background picture of a workspace of this size, in logical pixels.
    static QPixmap composeBackground(QSize size, qreal devicePixelRatio = 1.0);

    // The two lines as written, and as painted in the language installed:
    // the instrument's name and its maker's.
    static const QString kLine1;
    static const QString kLine2;
    static QString line1();
    static QString line2();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool onEraseBkgnd(QWidget* target);

    // The workspace's viewport, where its background is painted. Held as a
    // plain widget: it may be torn down before the painter.
    QPointer<QWidget> m_viewport;
};
