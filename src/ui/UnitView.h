// UnitView is the form of one measuring unit: the status labels, the bulb
// picture, Start and Stop, and the run log. It holds no run state: it shows
// what its MeasuringUnit tells and hands it the operator's commands. Start
// opens the parameter dialog on the unit's current parameters; its OK starts
// the unit with the values entered (the dialog has stored the tube's blank
// time in the tube list by then).
//
// Below Start and Stop, across the column: the verdict on the last run
// (合格 in green, 不合格 and the failed checks in red, or how it ended) and
// the last fault the instrument reported, both kept until the next Start;
// then the run log, which takes the rest of the column. The form is never
// lower than the controls, the notices and kLogLinesShown lines of log
// need, so a whole run is in sight without scrolling.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class MeasuringUnit;
class QLabel;
class QListWidget;
class QPushButton;
class TubeList;

// The profile key that turns off the question before a run is stopped
// (on unless it says false).
inline const QString kConfirmStopKey = QStringLiteral("Security/ConfirmStop");

class UnitView : public QWidget {
    Q_OBJECT
public:
    UnitView(MeasuringUnit& unit, TubeList& tubes, QWidget* parent = nullptr);
    ~UnitView() override;

    MeasuringUnit& unit() const { return m_unit; }

    void onStart();
    // Stops the unit's run, once the operator says yes to stopping it (see
    // kConfirmStopKey): Stop sits beside Start, and a run stopped is lost.
    void onStop();
    // Why the person signed in may not start a test (the Start button's
    // tooltip while it is disabled); empty when they may.
    void setStartRefusal(const QString& reason);

    // What the form shows, for the shell and for tests.
    QString statusFlag() const;
    QString statusText() const;
    QStringList logLines() const;
    int pictureId() const { return m_pictureId; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* flagLabel() const { return m_flagLabel; }
    QLabel* verdictLabel() const { return m_verdict; }
    QLabel* faultLabel() const { return m_fault; }
    QListWidget* logList() const { return m_listLog; }

    // The log lines the form always has room for: a PVC sample run with the
    // usual counts (two warm-up and three timed runs, the average, five
    // figure lines), two failed checks and a fault.
    static constexpr int kLogLinesShown = 14;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void showPicture(int id);
    void showStatusLabels();
    void fitFlag();
    void showControls();
    void showVerdict();
    void showFault();
    void layoutBelowButtons();
    int margin() const;
    int bottomMargin() const;
    int verdictTop() const;
    int verdictHeight(int width) const;
    int faultHeight() const;
    int logTop(int width) const;
    int logHeightFor(int lines) const;
    void appendLogLine(const QString& line, bool alert);

    MeasuringUnit& m_unit;
    TubeList& m_tubes;

    QListWidget* m_listLog = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_flagLabel = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_verdict = nullptr;
    QLabel* m_fault = nullptr;
    int m_logRowHeight = 0;
    int m_pictureId = 0;
    QString m_startRefusal;
};
