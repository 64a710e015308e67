#include "MessageBox.h"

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
} // namespace

void ZelvMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    QMessageBox::Icon icon) {
    OpenCaptions().append(caption);
    if (Hook()) {
        Hook()(caption, text, icon);
    } else {
        QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    OpenCaptions().removeOne(caption);
}

bool IsMessageBoxOpen(const QString& caption) {
    return OpenCaptions().contains(caption);
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}
