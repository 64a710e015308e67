// The program's modal message boxes: one OK button, a caption and an icon.
// Every box of the program goes through ZelvMessageBox, so a test can answer
// them without a nested event loop by installing a hook.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The application name, caption of the operator's messages.
inline const QString kAppCaption = QStringLiteral("ZELV");

// Shows the box modally (nested event loop) and returns when it is closed.
void zelvMessageBox(QWidget* parent, const QString& caption, const QString& text,
                    QMessageBox::Icon icon);

// The usual operator message: caption "ZELV", exclamation icon.
inline void zelvWarning(QWidget* parent, const QString& text) {
    zelvMessageBox(parent, kAppCaption, text, QMessageBox::Warning);
}

// Asks a question with 是 and 否 (否 the default, as Escape); true for 是.
// While the program is ending it asks nothing and returns false. Tests
// answer it with real key or mouse events: it is a QMessageBox.
bool zelvQuestion(QWidget* parent, const QString& caption, const QString& text);

// Closes the open boxes that show this text, as their OK would; their
// callers return from their loops.
void closeMessageBoxes(const QString& text);

// Makes the box wide enough that its caption shows whole in the title bar.
void widenForCaption(QMessageBox& box);

// True while a box with this caption is open.
bool isMessageBoxOpen(const QString& caption);

// The program is ending: every box still open is closed (its caller returns
// from its loop), and from now on ZelvMessageBox shows nothing and returns
// at once.
void endMessageBoxes();

// Tests: every box is passed to the hook instead of being shown. An empty
// function restores the real boxes.
using MessageBoxHook =
    std::function<void(const QString& caption, const QString& text, QMessageBox::Icon icon)>;
void setMessageBoxHook(MessageBoxHook hook);
