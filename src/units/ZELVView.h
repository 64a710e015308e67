// CZELVView is one measuring unit: its form (status labels, bulb picture,
// Start and Stop, run log), its parameters and last result (UnitRecord), and
// its run cycle.
//
// Run states: Idle (Start and Stop enabled, no timers, idle bulb), Starting
// (Start disabled, timer 1 repeats StartRun every 400 ms until the instrument
// acknowledges), Running (timer 1 and timer 2 step the animation; status,
// time and result frames arrive through HandleData), Absent (both buttons
// disabled, grey bulb). Everything runs on the GUI thread: button clicks,
// timer ticks and the frames the link supervisor hands over.
//
// A run is asked for from the OK of the parameter dialog until the run stops
// (Starting and Running). Only such a run takes a result: a result frame
// reaching a unit that asked for none (an instrument that started a test by
// itself) is logged with its flow times and a note, and changes no figure and
// no report. While a run is asked for, a unit that hears nothing from the
// instrument for `kSilenceLimitMs` says so in its log, once per silence; the
// run goes on until a result or Stop.
#pragma once

#include "shell/WindowTimers.h"
#include "units/UnitRecord.h"

#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class CMainFrame;
class QLabel;
class QListWidget;
class QPushButton;

class CZELVView : public QWidget, public UnitRecord {
    Q_OBJECT
public:
    static constexpr int kSilenceLimitMs = 5 * 60 * 1000;

    explicit CZELVView(CMainFrame* mainFrame, QWidget* parent = nullptr);
    ~CZELVView() override;

    // Defaults and registration; once, when the unit's window is first shown.
    void OnInitialUpdate();

    void OnStart();
    void OnStop();
    void OnTimer(int id);
    void StartRunTimer();
    void SetPresent(bool present);
    // The line to the instrument is gone: a run under way stops, the unit
    // shows absent until the instrument reports it again.
    void OnLineLost();
    void HandleStatus(std::uint8_t status);
    // A unit frame from its header on, with the bytes left in the block;
    // returns the bytes consumed, 0 to end the walk of the block.
    int HandleData(const std::uint8_t* frame, int available);

    // What the form shows, for the shell and for tests.
    QString StatusFlag() const { return m_strStatusFlag; }
    QString StatusText() const { return m_strStatusText; }
    QStringList LogLines() const;
    int PictureId() const { return m_nPictureId; }
    bool IsRunning() const { return m_bRunning; }
    int State() const { return m_nState; }
    bool IsTimerActive(int id) const { return m_timers.IsActive(id); }
    bool IsRunAsked() const { return m_bRunAsked; }
    // For tests, which cannot wait five minutes.
    void SetSilenceLimit(int ms);
    QPushButton* StartButton() const { return m_pStart; }
    QPushButton* StopButton() const { return m_pStop; }
    QLabel* FlagLabel() const { return m_pFlagLabel; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int HandleResult(const std::uint8_t* frame);
    void LogUnaskedResult(const std::uint8_t* frame, int count);
    void WatchSilence();
    void OnSilence();
    void CalcViscosity();
    void WriteSampleReport();
    void WriteBlankReport();
    void ShowIdle();
    void ShowPicture(int id);
    void ShowStatusLabels();
    void AppendLog(const QString& line);
    void SendStartRun();
    void SendStopRun();
    void Send(const std::uint8_t* bytes, int length);

    CMainFrame* m_pMainFrame;
    CWindowTimers m_timers{this};
    QTimer m_silence;
    qint64 m_tLastHeardMs = 0;

    QListWidget* m_listLog = nullptr;
    QLabel* m_pStatusLabel = nullptr;
    QLabel* m_pPicture = nullptr;
    QLabel* m_pFlagLabel = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;

    QString m_strStatusFlag;
    QString m_strStatusText;
    int m_nStatusCode = 0;
    int m_nPreheatRun = 0;
    int m_nMeasureRun = 0;
    int m_nState = 0;
    int m_nAnimFrame = 0;
    int m_nPictureId = 158;
    bool m_bRunning = false;
    bool m_bRunAsked = false;
    bool m_bShownAbsent = false;
    bool m_bRegistered = false;
};
