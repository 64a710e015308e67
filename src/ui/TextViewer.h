// Shows a text file to the operator: the help text or a report file.
//
// When ZELV_TEXT_VIEWER names a program, that program is started on the file,
// detached and without a shell, with the file as its one argument; a name
// that begins with '-' is passed as "./-name", so no viewer takes it for an
// option. When it cannot be started, the operator is told.
//
// Otherwise the file opens in the station's own read-only viewer window:
// reports decoded from code page 936, the help text from UTF-8, in a
// monospaced face so the reports' columns line up, with find (Ctrl+F, F3)
// and print (Ctrl+P). The window is not modal; the units keep running.
#pragma once

#include <QMainWindow>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QToolBar;

enum class TextEncoding { Gbk, Utf8 };

// Shows `file` (a path, relative to the current folder or absolute). Returns
// the station's viewer window when it opened one, else nullptr (an external
// viewer was started, or a box said why nothing could be shown).
class TextViewerWindow;
class QAction;
class QLabel;
TextViewerWindow* showTextFile(QWidget* parent, const QString& file, TextEncoding encoding);

// The argument that hands `file` to another program as a file, never as an
// option.
QString fileArgument(const QString& file);

class TextViewerWindow : public QMainWindow {
    Q_OBJECT
public:
    TextViewerWindow(const QString& title, const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return m_text; }
    QLineEdit* findField() const { return m_find; }
    // Finds the next occurrence of the find field's text after the cursor,
    // wrapping at the end; false when the text holds none.
    bool findNext();
    void printTo(QPrinter& printer) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFindBar();
    void print();
    void retranslateUi();

    QString m_title;
    QPlainTextEdit* m_text = nullptr;
    QToolBar* m_findBar = nullptr;
    QLineEdit* m_find = nullptr;
    QLabel* m_findLabel = nullptr;
    QAction* m_nextAction = nullptr;
    QAction* m_findAction = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_closeAction = nullptr;
    QToolBar* m_tools = nullptr;
};
