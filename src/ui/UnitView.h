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

    MeasuringUnit& Unit() const { return m_unit; }

    void OnStart();
    void OnStop();

    // What the form shows, for the shell and for tests.
    QString StatusFlag() const;
    QString StatusText() const;
    QStringList LogLines() const;
    int PictureId() const { return m_nPictureId; }
    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* StopButton() const { return m_pStop; }
    QLabel* FlagLabel() const { return m_pFlagLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPicture(int id);
    void ShowStatusLabels();
    void ShowControls();

    MeasuringUnit& m_unit;
    TubeList& m_tubes;

    QListWidget* m_listLog = nullptr;
    QLabel* m_pStatusLabel = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pFlagLabel = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    int m_nPictureId = 0;
};
