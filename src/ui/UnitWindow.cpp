#include "ui/UnitWindow.h"

#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/UnitDocument.h"
#include "ui/UnitView.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace {
// The band above the units shows the painted workspace.
constexpr int kTop = 250;
} // namespace

UnitWindow::UnitWindow(UnitDocument* document, UnitView* view, MainWindow* mainFrame)
    : m_document(document), m_view(view), m_mainFrame(mainFrame) {
    document->setParent(this);
    setWidget(view);
    setWindowIcon(unitIcon());
    setWindowTitle(document->title());
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    // A unit window cannot be closed, so it offers no Close at all: not in its
    // window menu, and no close box (UnitWindowStyle).
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcut() == QKeySequence::Close ||
                action->text().contains(QStringLiteral("Close"), Qt::CaseInsensitive) ||
                action->text().contains(QStringLiteral("关闭")))
                menu->removeAction(action);
    connect(document, &UnitDocument::titleChanged, this, &QWidget::setWindowTitle);
}

QRect UnitWindow::columnRect(const QString& title, const QSize& workspace, int windowHeight) {
    // The number after 测定单元 (four characters), or after the title's words
    // in the language installed; none gives 0.
    const QString translatedPrefix = UnitDocument::unitTitle(0).chopped(1);
    const qsizetype prefix = !translatedPrefix.isEmpty() &&
                                     !title.startsWith(QStringLiteral("测定单元")) &&
                                     title.startsWith(translatedPrefix)
                                 ? translatedPrefix.size()
                                 : 4;
    const int unit = std::atoi(title.mid(prefix).toLatin1().constData());
    const int column = unit - 1;
    const int width = workspace.width() / 6;
    const int top = std::clamp(workspace.height() - windowHeight, 0, kTop);
    return QRect(QPoint(column * width, top),
                 QPoint(column * width + width - 1, workspace.height() - 1));
}

QRect UnitWindow::placeInColumn() {
    // A minimised window's hint is its icon's: its icon goes to the top of the
    // column the window has when restored.
    if (!isMinimized())
        m_restoredHeight = minimumSizeHint().height();
    const QRect target =
        columnRect(windowTitle(), m_mainFrame->workspace()->viewport()->size(), m_restoredHeight);
    m_placing = true;
    if (isMinimized())
        move(target.topLeft()); // the icon goes to the top of its column
    else if (geometry() != target)
        setGeometry(target);
    m_placing = false;
    update();
    return target;
}

void UnitWindow::resizeEvent(QResizeEvent* event) {
    if (isMaximized() || m_placing) {
        QMdiSubWindow::resizeEvent(event);
        return;
    }
    const QRect target = placeInColumn();
    if (isMinimized()) {
        QMdiSubWindow::resizeEvent(event);
        return;
    }
    QResizeEvent placed(target.size(), event->oldSize());
    QMdiSubWindow::resizeEvent(&placed);
}

void UnitWindow::changeEvent(QEvent* event) {
    // The title follows the language (the form itself retranslates as a
    // child of the window).
    if (event->type() == QEvent::LanguageChange)
        m_document->retranslate();
    QMdiSubWindow::changeEvent(event);
    // The workspace lines up minimised windows along its bottom after their
    // resize; the icon is put into the column once that is done.
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized())
                placeInColumn();
        });
}

void UnitWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}
