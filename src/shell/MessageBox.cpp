/*
 * Shows modal message boxes, or passes them to a hook when one is set, and keeps the captions of
 * those open so callers can avoid showing one twice. After EndMessageBoxes, further calls return
 * at once.
 */
#include "MessageBox.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace {
MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}
QStringList& OpenCaptions() {
    static QStringList captions;
    return captions;
}
QList<QPointer<QMessageBox>>& OpenBoxes() {
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}
bool g_ending = false;
} // namespace

void ZelvMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    QMessageBox::Icon icon) {
    if (g_ending)
        return;
    // Captions are listed once per box, so closing one of two equal boxes still leaves the other
    // reported as open.
    OpenCaptions().append(caption);
    if (Hook()) {
        Hook()(caption, text, icon);
    } else {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        OpenBoxes().append(&box);
        box.exec();
        OpenBoxes().removeOne(&box);
    }
    OpenCaptions().removeOne(caption);
}

void EndMessageBoxes() {
    g_ending = true;
    // A copy, because boxes leave the shared list as their exec returns.
    const auto boxes = OpenBoxes();
    for (const QPointer<QMessageBox>& box : boxes)
        if (box)
            box->done(QMessageBox::Ok);
}

bool IsMessageBoxOpen(const QString& caption) {
    return OpenCaptions().contains(caption);
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}
