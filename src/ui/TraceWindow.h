// The live protocol trace for the service engineer: every block on the
// instrument line as the station's ProtocolTrace announces it, one line each,
// newest at the bottom, the last 10000 kept. Not modal; the units keep
// running while it is open.
//
// 暂停 freezes the display without losing anything: the lines that come
// meanwhile are held (the newest 10000) and shown on 继续. 清除 empties the
// display and whatever is held. 保存... writes the lines shown to a UTF-8
// file of the engineer's choice, whole or not at all.
#pragma once

#include <QStringList>
#include <QWidget>
#include <deque>

class ProtocolTrace;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TraceWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;

    explicit TraceWindow(ProtocolTrace& trace, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return m_text; }
    QPushButton* pauseButton() const { return m_pause; }
    QPushButton* clearButton() const { return m_clear; }
    QPushButton* saveButton() const { return m_save; }
    bool isPaused() const;
    // The lines shown, oldest first.
    QStringList lines() const;
    // Writes the lines shown to `path` in UTF-8, whole or not at all (see
    // OutputFile); false with the reason in `error` when it could not.
    bool saveTo(const QString& path, QString* error = nullptr) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void appendLine(const QString& line);
    void setPaused(bool paused);
    void clear();
    void save();
    void showState();

    ProtocolTrace& m_trace;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_state = nullptr;
    std::deque<QString> m_held;
    QString m_failure;
};
