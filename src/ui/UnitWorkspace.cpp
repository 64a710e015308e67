/*
 * Turns Ctrl+Tab key events into steps through the subwindows in creation order, before QMdiArea's
 * own filter sees them.
 */
#include "ui/UnitWorkspace.h"

#include <QKeyEvent>

UnitWorkspace::UnitWorkspace(QWidget* parent) : QMdiArea(parent) {
    // The units in the order they were made, which is their number's.
    setActivationOrder(QMdiArea::CreationOrder);
}

bool UnitWorkspace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Events for an object that is not a widget, or for a widget in another top-level window,
        // go on to QMdiArea.
        if (tab && (key->modifiers() & Qt::ControlModifier) && widget &&
            widget->window() == window()) {
            if (event->type() == QEvent::KeyPress) {
                if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier))
                    activateNextSubWindow();
                else
                    activatePreviousSubWindow();
            }
            // The release is consumed as well, without a second step, so QMdiArea's own switching
            // sees neither half.
            return true;
        }
    }
    return QMdiArea::eventFilter(watched, event);
}
