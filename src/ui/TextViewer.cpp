/*
 * Opens a text file for reading, either in a program named by the environment or in a window of
 * its own. For the window, showTextFile reads and decodes the whole file first, so later changes
 * to the file do not appear in it. The constructor builds the text area, find bar and actions
 * without captions; retranslateUi then supplies them, and does so again on a language change.
 * Finding moves the text area's own cursor, while printing works on a clone of its document.
 */
#include "ui/TextViewer.h"

#include "core/text/Gbk.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

QString fileArgument(const QString& file) {
    return file.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + file : file;
}

TextViewerWindow* showTextFile(QWidget* parent, const QString& file, TextEncoding encoding) {
    const QString viewer = qEnvironmentVariable("ZELV_TEXT_VIEWER");
    if (!viewer.isEmpty()) {
        // The variable's value is taken whole as the program name: "view -r" is not split into a
        // program and an option. Neither the encoding nor a check that the file exists plays a
        // part on this path.
        if (!QProcess::startDetached(viewer, {fileArgument(file)}))
            zelvWarning(parent, TextViewerWindow::tr(
                                    "无法启动查看程序“%1”。\n请检查环境变量 ZELV_TEXT_VIEWER。")
                                    .arg(viewer));
        return nullptr;
    }
    QFile source(file);
    // isFile turns away a folder as well as a missing name, so both end in the same message.
    if (!QFileInfo(file).isFile() || !source.open(QIODevice::ReadOnly)) {
        zelvWarning(parent, TextViewerWindow::tr("无法打开文件“%1”。").arg(file));
        return nullptr;
    }
    const QByteArray bytes = source.readAll();
    const QString text = encoding == TextEncoding::Gbk ? fromGbk(bytes) : QString::fromUtf8(bytes);
    // The window deletes itself on closing, so the pointer returned here is good only until then.
    auto* window = new TextViewerWindow(QFileInfo(file).fileName(), text, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

TextViewerWindow::TextViewerWindow(const QString& title, const QString& text, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_title(title) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(appIcon());

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("viewerText"));
    m_text->setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself and would drop selection
    // by keyboard.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(monospacedFont());
    m_text->setPlainText(text);
    setCentralWidget(m_text);

    m_findBar = new QToolBar(this);
    m_findBar->setObjectName(QStringLiteral("findBar"));
    m_findBar->setMovable(false);
    m_findLabel = new QLabel(m_findBar);
    m_findBar->addWidget(m_findLabel);
    m_find = new QLineEdit(m_findBar);
    m_find->setObjectName(QStringLiteral("findText"));
    m_find->setClearButtonEnabled(true);
    m_findBar->addWidget(m_find);
    QAction* next = m_findBar->addAction(QString());
    m_nextAction = next;
    next->setShortcut(QKeySequence::FindNext);
    // A shortcut works only through a visible widget that holds its action. The find bar starts
    // hidden, so the window holds the action too and F3 works either way.
    addAction(next);
    connect(next, &QAction::triggered, this, &TextViewerWindow::findNext);
    connect(m_find, &QLineEdit::returnPressed, this, &TextViewerWindow::findNext);
    m_findBar->hide();
    addToolBar(Qt::BottomToolBarArea, m_findBar);

    auto* find = new QAction(this);
    m_findAction = find;
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, &TextViewerWindow::showFindBar);
    auto* print = new QAction(this);
    m_printAction = print;
    print->setShortcut(QKeySequence::Print);
    connect(print, &QAction::triggered, this, &TextViewerWindow::print);
    auto* close = new QAction(this);
    m_closeAction = close;
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* tools = addToolBar(QString());
    m_tools = tools;
    tools->setObjectName(QStringLiteral("viewerTools"));
    tools->setMovable(false);
    tools->addAction(find);
    tools->addAction(print);
    // This action sits in no toolbar; adding it to the window is what makes Escape work.
    addAction(close);
    // Must come after all the widgets and actions exist, since it sets a text on each of them.
    retranslateUi();

    // A report's lines are about 40 characters wide; give them room.
    const QFontMetrics metrics(m_text->font());
    QSize size(metrics.horizontalAdvance(QLatin1Char('0')) * 72, metrics.lineSpacing() * 36);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    resize(size);
}

void TextViewerWindow::showFindBar() {
    m_findBar->show();
    m_find->setFocus(Qt::ShortcutFocusReason);
    m_find->selectAll();
}

// A hit becomes the text area's selection, and the next search goes on from there, so repeated
// calls step through the hits. An empty field ends the call without a message.
bool TextViewerWindow::findNext() {
    const QString wanted = m_find->text();
    if (wanted.isEmpty())
        return false;
    if (m_text->find(wanted))
        return true;
    // From the top again.
    QTextCursor cursor = m_text->textCursor();
    // Reached only when nothing follows the cursor. If the second search fails too, the cursor
    // stays at the top.
    cursor.movePosition(QTextCursor::Start);
    m_text->setTextCursor(cursor);
    if (m_text->find(wanted))
        return true;
    statusBar()->showMessage(tr("找不到“%1”").arg(wanted), 3000);
    return false;
}

// The clone takes the viewer's font, so columns line up on paper too, and the document on screen
// is left untouched. It has no parent, hence the delete.
void TextViewerWindow::printTo(QPrinter& printer) const {
    QTextDocument* copy = m_text->document()->clone();
    copy->setDefaultFont(m_text->font());
    copy->print(&printer);
    delete copy;
}

void TextViewerWindow::print() {
    QPrinter printer;
    // The dialog writes the operator's choices into the printer it is given, so the printer is
    // declared first and outlives it.
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("打印"));
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void TextViewerWindow::retranslateUi() {
    setWindowTitle(tr("%1 - 查看").arg(m_title));
    m_findBar->setWindowTitle(tr("查找"));
    m_findLabel->setText(tr("查找: "));
    m_nextAction->setText(tr("查找下一个"));
    m_findAction->setText(tr("查找(&F)"));
    m_printAction->setText(tr("打印(&P)..."));
    m_closeAction->setText(tr("关闭"));
    m_tools->setWindowTitle(tr("工具"));
}

void TextViewerWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QMainWindow::changeEvent(event);
}
