#include "ui/MessageBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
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

void WidenForCaption(QMessageBox& box) {
    // A box sizes itself to its text; a short text under a longer caption
    // ("QDV2出错") would leave the window system to cut the caption. The title
    // bar's font is the window system's, so allow for a larger one, and for
    // the icon and buttons beside the caption.
    const QFontMetrics metrics(box.font());
    const int captionWidth = metrics.horizontalAdvance(box.windowTitle()) * 3 / 2 + 160;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void ZelvMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    QMessageBox::Icon icon) {
    if (g_ending)
        return;
    OpenCaptions().append(caption);
    if (Hook()) {
        Hook()(caption, text, icon);
    } else {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        WidenForCaption(box);
        OpenBoxes().append(&box);
        box.exec();
        OpenBoxes().removeOne(&box);
    }
    OpenCaptions().removeOne(caption);
}

void EndMessageBoxes() {
    g_ending = true;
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
