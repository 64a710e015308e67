// UnitView is the form of one measuring unit: the status labels, the bulb
// picture, Start and Stop, and the run log. It holds no run state: it shows
// what its MeasuringUnit tells and hands it the operator's commands. Start
// opens the parameter dialog on the unit's current parameters; its OK starts
// the unit with the values entered (the dialog has stored the tube's blank
// time in the tube list by then).
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class MeasuringUnit;
class QLabel;
class QListWidget;
class QPushButton;
class TubeList;

class UnitView : public QWidget {
    Q_OBJECT
public:
    UnitView(MeasuringUnit& unit, TubeList& tubes, QWidget* parent = nullptr);
    ~UnitView() override;

    MeasuringUnit& unit() const { return m_unit; }

    void onStart();
    void onStop();

    // What the form shows, for the shell and for tests.
    QString statusFlag() const;
    QString statusText() const;
    QStringList logLines() const;
    int pictureId() const { return m_pictureId; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QLabel* flagLabel() const { return m_flagLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture(int id);
    void showStatusLabels();
    void showControls();

    MeasuringUnit& m_unit;
    TubeList& m_tubes;

    QListWidget* m_listLog = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_flagLabel = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    int m_pictureId = 0;
};
