/*
 * Shows the modal message and question boxes and tracks those that are open, so other code can ask
 * about them by caption or close them by text. The lists, the hook and the ending flag are state
 * shared by every function here. A box is entered before its nested event loop starts and taken
 * out once the loop returns, which lets code running inside that loop reach it.
 */
#include "ui/MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QList>
#include <QPointer>
#include <QSpacerItem>
#include <QStringList>

namespace {
MessageBoxHook& boxHook() {
    static MessageBoxHook hook;
    return hook;
}
QStringList& openCaptions() {
    static QStringList captions;
    return captions;
}
QList<QPointer<QMessageBox>>& openBoxes() {
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}
// Once set it is not cleared here: later messages return at once and later questions answer false.
bool g_ending = false;
} // namespace

void widenForCaption(QMessageBox& box) {
    // A box sizes itself to its text; a short text under a longer caption
    // ("QDV2出错") would leave the window system to cut the caption. The title
    // bar's font is the window system's, so allow for a larger one, and for
    // the icon and buttons beside the caption.
    const QFontMetrics metrics(box.font());
    // Multiplying before the integer division keeps the half: a caption of 101 pixels gives 303 /
    // 2 + 160 = 311.
    const int captionWidth = metrics.horizontalAdvance(box.windowTitle()) * 3 / 2 + 160;
    // The width is forced by a spacer of no height in a new bottom row across all columns. With
    // another kind of layout the box keeps its own size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void zelvMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    QMessageBox::Icon icon) {
    if (g_ending)
        return;
    // Entered before the hook runs too, so isMessageBoxOpen answers the same under a hook. Removal
    // takes out one entry, so a second box with the same caption still counts as open.
    openCaptions().append(caption);
    if (boxHook()) {
        boxHook()(caption, text, icon);
    } else {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        widenForCaption(box);
        openBoxes().append(&box);
        box.exec();
        openBoxes().removeOne(&box);
    }
    openCaptions().removeOne(caption);
}

bool zelvQuestion(QWidget* parent, const QString& caption, const QString& text) {
    if (g_ending)
        return false;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    widenForCaption(box);
    openBoxes().append(&box);
    const int answer = box.exec();
    openBoxes().removeOne(&box);
    // A box closed from outside ends with Ok, which is not Yes, so it counts as a refusal.
    return answer == QMessageBox::Yes;
}

void closeMessageBoxes(const QString& text) {
    // Works on a copy, because callers take their boxes out of the list as their loops return. The
    // QPointer turns null if a box is destroyed meanwhile.
    const auto boxes = openBoxes();
    for (const QPointer<QMessageBox>& box : boxes)
        if (box && box->text() == text)
            box->done(QMessageBox::Ok);
}

void endMessageBoxes() {
    // Set before the boxes are closed, so a caller that resumes cannot put up another one.
    g_ending = true;
    const auto boxes = openBoxes();
    for (const QPointer<QMessageBox>& box : boxes)
        if (box)
            box->done(QMessageBox::Ok);
}

bool isMessageBoxOpen(const QString& caption) {
    return openCaptions().contains(caption);
}

void setMessageBoxHook(MessageBoxHook hook) {
    boxHook() = std::move(hook);
}
