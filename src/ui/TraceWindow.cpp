/*
 * Shows protocol lines as they are announced and lets the user pause, clear and save them. A line
 * goes from the trace's signal to appendLine, which puts it in the text area or, during a pause,
 * in m_held; setPaused moves the held lines over on resuming. Both stores are capped at kMaxLines.
 * Saving takes its lines from the text area alone, and showState rebuilds the state label from the
 * trace's file name, the last failure and the pause.
 */
#include "ui/TraceWindow.h"

#include "core/link/ProtocolTrace.h"
#include "core/results/OutputFile.h"
#include "ui/Fonts.h"
#include "ui/MessageBox.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

// Only a reference to the trace is kept, so the trace must outlive the window.
TraceWindow::TraceWindow(ProtocolTrace& trace, QWidget* parent)
    : QWidget(parent, Qt::Window), m_trace(trace) {
    setAttribute(Qt::WA_DeleteOnClose);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("traceText"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(monospacedFont());
    // The oldest lines go first; a long session never fills the memory.
    m_text->setMaximumBlockCount(kMaxLines);

    m_pause = new QPushButton(this);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_pause->setCheckable(true);
    m_clear = new QPushButton(this);
    m_clear->setObjectName(QStringLiteral("clearButton"));
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("traceState"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pause);
    buttons->addWidget(m_clear);
    buttons->addWidget(m_save);
    buttons->addWidget(m_state, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_text);
    resize(760, 420);

    // toggled is emitted after the button's state has changed, so isPaused already gives the new
    // state inside setPaused.
    connect(m_pause, &QPushButton::toggled, this, &TraceWindow::setPaused);
    connect(m_clear, &QPushButton::clicked, this, &TraceWindow::clear);
    connect(m_save, &QPushButton::clicked, this, &TraceWindow::save);
    // Announced on the trace's writer thread: queued to this window.
    connect(&m_trace, &ProtocolTrace::lineTraced, this, &TraceWindow::appendLine);
    // With this window as context the lambda runs on the window's thread, and the connection ends
    // with the window. The reason is kept until another failure replaces it.
    connect(&m_trace, &ProtocolTrace::writeFailed, this, [this](const QString& reason) {
        m_failure = reason;
        showState();
    });
    retranslateUi();
}

void TraceWindow::retranslateUi() {
    setWindowTitle(tr("协议跟踪"));
    m_pause->setText(isPaused() ? tr("继续") : tr("暂停"));
    m_clear->setText(tr("清除"));
    m_save->setText(tr("保存..."));
    showState();
}

void TraceWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The button's checked state is the pause flag itself; there is no second copy to keep in step.
bool TraceWindow::isPaused() const {
    return m_pause->isChecked();
}

QStringList TraceWindow::lines() const {
    QStringList out;
    for (QTextBlock block = m_text->document()->begin(); block.isValid(); block = block.next())
        out << block.text();
    if (out.size() == 1 && out.first().isEmpty())
        out.clear(); // an empty document still has one empty block
    return out;
}

void TraceWindow::appendLine(const QString& line) {
    if (isPaused()) {
        m_held.push_back(line);
        // If 10050 lines arrive during one pause, the first 50 are dropped and the label stays at
        // 10000.
        if (m_held.size() > std::size_t(kMaxLines))
            m_held.pop_front();
        showState();
        return;
    }
    m_text->appendPlainText(line);
}

void TraceWindow::setPaused(bool paused) {
    m_pause->setText(paused ? tr("继续") : tr("暂停"));
    if (!paused) {
        // Held lines go in by order of arrival, before any newer line can be appended, as both run
        // on this thread. With 9000 lines shown and 3000 held, the text area drops its 2000 oldest
        // to stay within 10000.
        for (const QString& line : m_held)
            m_text->appendPlainText(line);
        // Without this the next resume would show the same lines again.
        m_held.clear();
    }
    showState();
}

// Leaves the pause and any failure message as they are.
void TraceWindow::clear() {
    m_text->clear();
    m_held.clear();
    showState();
}

void TraceWindow::save() {
    const QString path = QFileDialog::getSaveFileName(this, tr("保存协议跟踪"), tr("协议跟踪.txt"),
                                                      tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    QString error;
    // The lines are gathered only now, so those shown while the file dialog was open are included.
    // Lines held by a pause are not.
    if (!saveTo(path, &error))
        zelvWarning(this, tr("无法写入文件“%1”：%2").arg(path, error));
}

bool TraceWindow::saveTo(const QString& path, QString* error) const {
    QByteArray bytes;
    // Each line gets its newline, the last one too; with no lines shown, the bytes are empty.
    for (const QString& line : lines())
        bytes += line.toUtf8() + '\n';
    return OutputFile::writeWhole(path, bytes, error);
}

void TraceWindow::showState() {
    QString text =
        m_trace.fileName().isEmpty() ? tr("不写入文件") : tr("同时写入 %1").arg(m_trace.fileName());
    // A failure replaces the file note, while a pause is put in front of whichever text stands.
    if (!m_failure.isEmpty())
        text = tr("跟踪文件写入失败，已停止写入：%1").arg(m_failure);
    if (isPaused())
        text = tr("已暂停，%1 行待显示；%2").arg(m_held.size()).arg(text);
    m_state->setText(text);
}
