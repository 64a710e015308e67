// MeasuringUnit is one measuring unit of the instrument as the station drives
// it: its parameters and last result (UnitRecord), its run cycle, and what it
// makes of the instrument's frames. It owns nothing on the screen; windows and
// terminal programs observe it through its signals and command it through
// start() and stop().
//
// Run cycle. Idle: Start and Stop allowed. start() sends StartRun and repeats
// it every 400 ms (the start timer) until the instrument acknowledges; from
// the acknowledgement on the animation timer steps the bulb picture every
// 200 ms while status, time and result frames arrive through handleData().
// A result frame is averaged, its figures computed with the station's
// measuring method, its report block appended to the day's file (sample run)
// or to 空白.txt (blank run), the figures logged, and the run stopped with a
// StopRun. stop() ends a run at any time. A unit the instrument reports
// absent allows neither Start nor Stop and shows the grey bulb until it is
// reported present again.
//
// What a run leaves in sight until the next start(): its verdict (合格, or
// 不合格 with the checks it failed; or how it ended without a result), and the
// last fault the instrument reported for the unit, which also goes into the
// log with its time. The status labels themselves show the instrument's
// latest status while a run goes on, and idle (正常 就绪) once the unit is
// stopped or comes back after the line was lost.
//
// A run is asked for from start() until it stops. Only such a run takes a
// result: a result frame for a unit that asked for none (an instrument that
// started a test by itself) is logged with its flow times and a note, and
// changes no figure and no report. While a run is asked for, a unit that
// hears nothing from the instrument for kSilenceLimitMs says so in its log,
// once per silence; the run goes on until a result or stop().
//
// Everything runs on the thread the unit lives on (the GUI thread in the
// station): commands, timer ticks and the frames the link supervisor hands
// over.
#pragma once

#include "core/NumberedTimers.h"
#include "core/unit/Report.h"
#include "core/unit/UnitRecord.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class StationSettings;

// The way a unit's commands reach the instrument.
class UnitLine {
public:
    virtual ~UnitLine() = default;
    virtual void sendToInstrument(const QByteArray& bytes) = 0;
};

class MeasuringUnit : public QObject {
    Q_OBJECT
public:
    static constexpr int kStartRepeatMs = 400;
    static constexpr int kAnimationMs = 200;
    static constexpr int kSilenceLimitMs = 5 * 60 * 1000;
    // The numbered timers of the run cycle.
    static constexpr int kStartTimer = 1;
    static constexpr int kAnimationTimer = 2;

    // How a run that was asked for ended.
    enum class RunEnd {
        Result,   // a result: figures computed, report written
        Stopped,  // stop(), or the instrument's closing status after the run
        Rejected, // a result frame with an impossible count
        LineLost, // the line to the instrument went
    };
    Q_ENUM(RunEnd)

    // `slot` 0..5 is the unit's entry in the link's slot table (unit number
    // slot + 1 on the wire); it is also the default sample number. The
    // settings give the measuring method and the port the reports name.
    MeasuringUnit(int slot, StationSettings& settings, UnitLine& line, QObject* parent = nullptr);
    ~MeasuringUnit() override;

    int slot() const { return m_record.m_unitIndex; }
    const UnitRecord& record() const { return m_record; }
    const StationSettings& settings() const { return m_settings; }
    QString tubeText() const { return m_tubeText; }
    // The flow times the instrument reported during the current or last run,
    // as they came: warm-up runs and timed runs (cleared by start()).
    const std::vector<float>& warmupTimes() const { return m_warmupTimes; }
    const std::vector<float>& timedTimes() const { return m_timedTimes; }

    // Commands. start() takes the test's parameters (mode, tube, sample,
    // weight, blank time, counts) from `parameters`; `tubeText` is the tube
    // as the operator chose it from the tube list. A blank run's result
    // becomes that tube's stored blank time, measured now.
    void start(const UnitRecord& parameters, const QString& tubeText = {});
    // Keeps the test's parameters for the next start without starting: the
    // operator confirmed them while the unit could not take a start.
    void keepParameters(const UnitRecord& parameters, const QString& tubeText = {});
    // A start asked for while the unit is absent (the line lost, or the
    // instrument not reporting it) is not sent, then or later: said in the log.
    void refuseStart();
    void stop();

    // From the link supervisor.
    void setPresent(bool present);
    void acknowledgeStart();
    void lineLost();
    // A unit frame from its header on, with the bytes left in the block;
    // returns the bytes consumed, 0 to end the walk of the block.
    int handleData(const std::uint8_t* frame, int available);

    // What the unit shows.
    QString statusText() const { return m_statusText; }
    // "正常" or "异常" in the operator's language; empty before any status.
    QString statusFlag() const;
    bool isFault() const;
    // The instrument's last status byte for the unit (fault bits and all);
    // none before any.
    std::optional<int> statusByte() const { return m_statusByte; }
    // Whether the instrument last reported the unit present (not before it has).
    bool isPresent() const { return m_present; }
    // The warm-up and timed runs of the current or last run so far.
    int warmupRunsDone() const { return m_preheatRun; }
    int timedRunsDone() const { return m_measureRun; }
    int picture() const { return m_picture; }
    const QStringList& log() const { return m_log; }
    bool canStart() const { return m_canStart; }
    bool canStop() const { return m_canStop; }
    bool isRunAsked() const { return m_runAsked; }
    bool isRunning() const { return m_running; }
    int state() const { return m_state; }
    bool isTimerActive(int id) const { return m_timers.isActive(id); }

    // A check the last run failed, as a line the operator must not miss,
    // after the others. It also turns the run's verdict to 不合格.
    void appendAlert(const QString& line);
    // The log's alert lines (failed checks and the instrument's faults), by
    // their index in log().
    const QList<int>& alertLines() const { return m_alertLines; }

    // The verdict on the last run, from its end until the next start().
    enum class Verdict {
        None,     // no run has ended since the last start
        Passed,   // a result, and no check announced as failed
        Failed,   // a result that failed the checks in failedChecks()
        Stopped,  // stopped before a result
        Rejected, // an impossible result frame
        LineLost, // the line went during the run
    };
    Q_ENUM(Verdict)
    Verdict verdict() const { return m_verdict; }
    // The failed checks' lines, as appendAlert() got them.
    const QStringList& failedChecks() const { return m_failedChecks; }
    // The verdict as the operator reads it: "合格", "不合格：…", "已停止", …;
    // empty for None.
    QString verdictText() const;
    // The fault the instrument reported last since the last start(), as
    // logged at its first time ("hh:mm:ss 上光路异常"), with the number of
    // times it came when more than once ("…（3次）"). Empty when none.
    QString lastFault() const;

    // For tests, which cannot wait five minutes.
    void setSilenceLimit(int ms);

    // What appends a result's report block (the file's name, the block); by
    // default appendReport(). The recorder puts in its own, which keeps the
    // run in the outbox under the file's lock before the block is written.
    using ReportWriter =
        std::function<ReportWriteResult(const QString& path, const QByteArray& block)>;
    void setReportWriter(ReportWriter writer) { m_reportWriter = std::move(writer); }

signals:
    void statusChanged();
    void pictureChanged(int picture);
    void controlsChanged();
    void logCleared();
    void logAppended(const QString& line);
    void alertAppended(const QString& line);
    // verdict(), failedChecks() or lastFault() changed.
    void verdictChanged();
    void faultChanged();
    void runStarted();
    // isPresent() changed.
    void presenceChanged(bool present);
    // After a result, record() holds it.
    void runEnded(MeasuringUnit::RunEnd how);
    // A report block could not be appended whole; the text says what to do.
    void reportFailed(const QString& message);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void onTimer(int id);
    void endRun(RunEnd how);
    void handleStatus(std::uint8_t status);
    int handleResult(const std::uint8_t* frame);
    void logUnaskedResult(const std::uint8_t* frame, int count);
    void watchSilence();
    void onSilence();
    void writeReport();
    void showIdle();
    void showIdleStatus();
    void setVerdict(Verdict verdict);
    void keepFault(const QString& text);
    void showPicture(int picture);
    void setControls(bool canStart, bool canStop);
    void appendLog(const QString& line);
    void sendStartRun();
    void sendStopRun();

    void keepBlankTime();

    StationSettings& m_settings;
    QString m_tubeText;
    QList<int> m_alertLines;
    UnitLine& m_line;
    UnitRecord m_record;
    NumberedTimers m_timers{this};
    QTimer m_silence;
    qint64 m_lastHeardMs = 0;

    QStringList m_log;
    std::vector<float> m_warmupTimes;
    std::vector<float> m_timedTimes;
    QString m_statusFlag;
    QString m_statusText;
    Verdict m_verdict = Verdict::None;
    QStringList m_failedChecks;
    // The faults since the last start: each one's log line (its first time)
    // and how often it came; the one that came last.
    QHash<QString, QString> m_faultLines;
    QHash<QString, int> m_faultCounts;
    std::optional<QString> m_lastFault;
    int m_statusCode = 0;
    int m_preheatRun = 0;
    int m_measureRun = 0;
    int m_state = 0;
    int m_animationStep = 0;
    int m_picture;
    bool m_canStart = true;
    bool m_canStop = true;
    bool m_running = false;
    bool m_runAsked = false;
    bool m_shownAbsent = false;
    bool m_present = false;
    std::optional<int> m_statusByte;
    ReportWriter m_reportWriter;
};
