#include "core/unit/MeasuringUnit.h"

#include "core/link/Protocol.h"
#include "core/settings/StationSettings.h"
#include "core/text/Strings.h"
#include "core/text/TextId.h"
#include "core/unit/BulbState.h"
#include "core/unit/Report.h"
#include "core/unit/RunLog.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QTimeZone>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace {
// The status flag as kept; statusFlag() shows it in the operator's language.
const QString kNormal = QStringLiteral(QT_TRANSLATE_NOOP("MeasuringUnit", "正常"));
const QString kFault = QStringLiteral(QT_TRANSLATE_NOOP("MeasuringUnit", "异常"));

// The sample weight a new unit starts with, by measuring method.
float defaultSampleWeight(int method) {
    switch (method) {
    case kMethodGb11:
    case kMethodPvc:
        return 0.125f;
    case kMethodPet23:
        return 0.13f;
    case kMethodODcb:
        return 0.2f;
    default:
        return 0.0f;
    }
}

MeasuringUnit::Verdict verdictOf(MeasuringUnit::RunEnd how) {
    switch (how) {
    case MeasuringUnit::RunEnd::Result:
        return MeasuringUnit::Verdict::Passed;
    case MeasuringUnit::RunEnd::Stopped:
        return MeasuringUnit::Verdict::Stopped;
    case MeasuringUnit::RunEnd::Rejected:
        return MeasuringUnit::Verdict::Rejected;
    case MeasuringUnit::RunEnd::LineLost:
        return MeasuringUnit::Verdict::LineLost;
    }
    return MeasuringUnit::Verdict::Stopped;
}

QByteArray commandBytes(const auto& command) {
    return QByteArray(reinterpret_cast<const char*>(command.data()), qsizetype(command.size()));
}
} // namespace

MeasuringUnit::MeasuringUnit(int slot, StationSettings& settings, UnitLine& line, QObject* parent)
    : QObject(parent), m_settings(settings), m_line(line), m_picture(kBulbIdle) {
    m_record.m_mode = 1;
    m_record.m_preheatCount = 2;
    m_record.m_measureCount = 3;
    m_record.m_sampleNo = slot;
    m_record.m_unitIndex = slot;
    m_record.m_sampleWeight = defaultSampleWeight(settings.measureMethod);

    m_silence.setSingleShot(true);
    m_silence.setInterval(kSilenceLimitMs);
    connect(&m_silence, &QTimer::timeout, this, &MeasuringUnit::onSilence);
}

MeasuringUnit::~MeasuringUnit() = default;

bool MeasuringUnit::isFault() const {
    return m_statusFlag == kFault;
}

void MeasuringUnit::keepParameters(const UnitRecord& parameters, const QString& tubeText) {
    m_tubeText = tubeText;
    m_record.m_mode = parameters.m_mode;
    m_record.m_tubeNo = parameters.m_tubeNo;
    m_record.m_sampleNo = parameters.m_sampleNo;
    m_record.m_sampleWeight = parameters.m_sampleWeight;
    m_record.m_blankTime = parameters.m_blankTime;
    m_record.m_measureCount = parameters.m_measureCount;
    m_record.m_preheatCount = parameters.m_preheatCount;
}

void MeasuringUnit::refuseStart() {
    appendLog(tr("串口断开或测定单元不在线，未启动"));
}

void MeasuringUnit::start(const UnitRecord& parameters, const QString& tubeText) {
    keepParameters(parameters, tubeText);

    setControls(false, true);
    m_runAsked = true;
    sendStartRun();
    m_timers.set(kStartTimer, kStartRepeatMs);
    watchSilence();
    m_state = 0;
    m_log.clear();
    m_alertLines.clear();
    emit logCleared();
    // What the last run left in sight goes with its log.
    m_failedChecks.clear();
    setVerdict(Verdict::None);
    m_faultLines.clear();
    m_faultCounts.clear();
    if (m_lastFault) {
        m_lastFault.reset();
        emit faultChanged();
    }
    m_measureRun = 0;
    m_preheatRun = 0;
    m_warmupTimes.clear();
    m_timedTimes.clear();
    emit runStarted();
}

void MeasuringUnit::stop() {
    endRun(RunEnd::Stopped);
}

void MeasuringUnit::endRun(RunEnd how) {
    const bool asked = m_runAsked;
    m_shownAbsent = false;
    sendStopRun();
    m_timers.kill(kStartTimer);
    m_timers.kill(kAnimationTimer);
    m_running = false;
    m_runAsked = false;
    m_silence.stop();
    m_state = 0;
    setControls(true, true);
    showIdle();
    if (asked) {
        // Passed until a check says otherwise: whoever checks the run
        // announces its failures (appendAlert) while runEnded is handled.
        m_failedChecks.clear();
        setVerdict(verdictOf(how));
        emit runEnded(how);
    }
    // Only now: a run stopped during a fault is told as such above.
    showIdleStatus();
}

void MeasuringUnit::showIdle() {
    showPicture(kBulbIdle);
}

// The instrument's last status was that of the run; a stopped unit is at
// rest, whatever status came last.
void MeasuringUnit::showIdleStatus() {
    m_statusFlag = kNormal;
    m_statusText = loadQString(TextId::StatusBase + 1);
    emit statusChanged();
}

void MeasuringUnit::setVerdict(Verdict verdict) {
    m_verdict = verdict;
    emit verdictChanged();
}

QString MeasuringUnit::statusFlag() const {
    return m_statusFlag.isEmpty() ? QString() : tr(m_statusFlag.toUtf8().constData());
}

QString MeasuringUnit::verdictText() const {
    switch (m_verdict) {
    case Verdict::None:
        return {};
    case Verdict::Passed:
        return tr("合格");
    case Verdict::Failed:
        return tr("不合格：%1").arg(m_failedChecks.join(tr("；")));
    case Verdict::Stopped:
        return tr("已停止");
    case Verdict::Rejected:
        return tr("结果无效");
    case Verdict::LineLost:
        return tr("串口断开");
    }
    return {};
}

void MeasuringUnit::timerEvent(QTimerEvent* event) {
    if (const int id = m_timers.idOf(event->timerId()))
        onTimer(id);
    else
        QObject::timerEvent(event);
}

void MeasuringUnit::onTimer(int id) {
    if (id == kStartTimer && !m_running) {
        m_timers.kill(kStartTimer);
        sendStartRun();
        m_timers.set(kStartTimer, kStartRepeatMs);
        return;
    }
    m_animationStep = (m_animationStep + 1) % kBulbSteps;
    showPicture(pictureForStatus(m_statusCode, m_animationStep));
}

void MeasuringUnit::acknowledgeStart() {
    watchSilence();
    if (m_running)
        return;
    m_running = true;
    m_timers.set(kAnimationTimer, kAnimationMs);
}

void MeasuringUnit::setPresent(bool present) {
    if (present != m_present) {
        m_present = present;
        emit presenceChanged(present);
    }
    if (!present) {
        setControls(false, false);
        showPicture(kBulbAbsent);
        m_shownAbsent = true;
        return;
    }
    if (!m_shownAbsent)
        return;
    // The instrument reports the unit again: give back what its run state
    // calls for, instead of leaving it disabled until the program restarts.
    m_shownAbsent = false;
    const bool idle = !m_running && !m_timers.isActive(kStartTimer);
    setControls(idle, true);
    if (idle) {
        showPicture(kBulbIdle);
        showIdleStatus();
    }
}

void MeasuringUnit::lineLost() {
    if (m_runAsked || m_running) {
        // Ends as Stop would; its StopRun has no line to go out on.
        const bool asked = m_runAsked;
        m_runAsked = false;
        endRun(RunEnd::LineLost);
        appendLog(tr("串口断开，测定停止"));
        if (asked) {
            m_failedChecks.clear();
            setVerdict(Verdict::LineLost);
            emit runEnded(RunEnd::LineLost);
        }
    }
    setPresent(false);
}

void MeasuringUnit::handleStatus(std::uint8_t status) {
    const StatusInfo info = decodeStatusByte(status);
    m_statusCode = info.code;
    m_statusByte = status;
    const QString text = loadQString(info.textId);
    // A fault reported in status after status is one occurrence.
    const bool newFault = info.fault && !(m_statusFlag == kFault && m_statusText == text);
    m_statusText = text;
    if (info.fault) {
        m_statusFlag = kFault;
        if (newFault)
            keepFault(text);
    } else {
        m_statusFlag = kNormal;
        if (m_state == 7 && m_running && info.code == 1)
            stop();
        else if (info.code < 9)
            m_state = info.code - 1;
    }
    emit statusChanged();
}

namespace {
// A run has at most five of each; an instrument that sends more is kept to a
// bounded list.
void keepTime(std::vector<float>& times, float time) {
    constexpr std::size_t kMaxKept = 16;
    if (times.size() < kMaxKept)
        times.push_back(time);
}
} // namespace

int MeasuringUnit::handleData(const std::uint8_t* frame, int available) {
    watchSilence();
    const FrameSize size = unitFrameLength(frame, std::size_t(std::max(available, 0)));
    if (size.rejectedResult()) {
        if (m_runAsked)
            endRun(RunEnd::Rejected);
        else
            logUnaskedResult(frame, 0);
        return 0;
    }
    if (size.kind != FrameSize::Complete)
        return 0;
    switch (size.type) {
    case Wire::kTypeStatus:
        handleStatus(frame[4]);
        break;
    case Wire::kTypeMeasureTime:
        ++m_measureRun;
        keepTime(m_timedTimes, decodeTime(frame + 4));
        appendLog(measureLine(m_measureRun, decodeTime(frame + 4)));
        break;
    case Wire::kTypeWarmupTime:
        ++m_preheatRun;
        keepTime(m_warmupTimes, decodeTime(frame + 4));
        appendLog(warmupLine(m_preheatRun, decodeTime(frame + 4)));
        break;
    case Wire::kTypeResult: {
        if (!m_runAsked) {
            logUnaskedResult(frame, static_cast<std::int8_t>(frame[4]));
            return size.length;
        }
        const int length = handleResult(frame);
        endRun(RunEnd::Result);
        return length;
    }
    }
    return size.length;
}

int MeasuringUnit::handleResult(const std::uint8_t* frame) {
    const int count = static_cast<std::int8_t>(frame[4]);
    float times[Wire::kMaxResultTimes] = {};
    for (int i = 0; i < count; ++i)
        times[i] = decodeTime(frame + 5 + 4 * i);
    takeResult(m_record, times, count, QDateTime::currentSecsSinceEpoch());
    appendLog(averageLine(m_record));
    computeFigures(m_record, m_settings.measureMethod);
    writeReport();
    if (m_record.m_mode == 0)
        keepBlankTime();
    if (m_record.m_mode == 1)
        for (const QString& line : figureLines(m_record, m_settings.measureMethod))
            appendLog(line);
    return 5 + 4 * count;
}

// The tube's blank time is what its blank runs measure: the average goes to
// the tube's record, which is saved at once, and the time it was measured to
// the station's blank-time ledger.
void MeasuringUnit::keepBlankTime() {
    const float average = m_record.m_avgTime;
    if (m_tubeText.isEmpty() || !std::isfinite(average) || average <= 0.0f)
        return;
    m_settings.tubes.storeBlankTime(m_tubeText, average);
    m_settings.setBlankMeasured(
        m_tubeText, QDateTime::fromSecsSinceEpoch(m_record.m_resultTime, QTimeZone::utc()));
    saveTubeFile(m_settings.tubes, m_settings.tubeFilePath());
}

void MeasuringUnit::appendAlert(const QString& line) {
    m_alertLines.append(int(m_log.size()));
    m_log.append(line);
    emit alertAppended(line);
    if (m_verdict == Verdict::Passed || m_verdict == Verdict::Failed) {
        m_failedChecks.append(line);
        setVerdict(Verdict::Failed);
    }
}

// A fault shows in the labels only until the next status; the operator who
// was not watching then still finds it, with its time, in the log and beside
// the labels until the next start. A fault that comes back in every cycle of
// the run is logged the first time only and counted, so it cannot push the
// run's own lines out of sight.
void MeasuringUnit::keepFault(const QString& text) {
    if (++m_faultCounts[text] == 1) {
        const QString line = faultLine(QTime::currentTime(), text);
        m_faultLines.insert(text, line);
        m_alertLines.append(int(m_log.size()));
        m_log.append(line);
        emit alertAppended(line);
    }
    m_lastFault = text;
    emit faultChanged();
}

QString MeasuringUnit::lastFault() const {
    if (!m_lastFault)
        return {};
    const int count = m_faultCounts.value(*m_lastFault);
    const QString line = m_faultLines.value(*m_lastFault);
    return count > 1 ? tr("%1（%2次）").arg(line).arg(count) : line;
}

void MeasuringUnit::writeReport() {
    const int port = portNumberFromSetting(m_settings.m_portSetting);
    const QByteArray block = m_record.m_mode != 0
                                 ? sampleReportBlock(m_record, m_settings.measureMethod, port)
                                 : blankReportBlock(m_record, port);
    const QString path = reportFileName(m_record);
    const QString failure =
        reportFailureText(m_reportWriter ? m_reportWriter(path, block) : appendReport(path, block));
    if (!failure.isEmpty())
        emit reportFailed(failure);
}

// The instrument ran a test nobody asked this unit for. Its times are shown,
// but a run the operator did not start must not reach the figures or the
// reports, and there is no run of ours to stop.
void MeasuringUnit::logUnaskedResult(const std::uint8_t* frame, int count) {
    float times[Wire::kMaxResultTimes] = {};
    for (int i = 0; i < count; ++i)
        times[i] = decodeTime(frame + 5 + 4 * i);
    for (const QString& line : unaskedResultLines(times, count))
        appendLog(line);
}

void MeasuringUnit::setSilenceLimit(int ms) {
    m_silence.setInterval(ms);
}

// Counts the silence of a run asked for from now: its start, and every frame
// or acknowledgement the instrument sends for the unit.
void MeasuringUnit::watchSilence() {
    if (!m_runAsked)
        return;
    m_lastHeardMs = QDateTime::currentMSecsSinceEpoch();
    m_silence.start();
}

// Split or lost frames can leave a run waiting for ever; the operator learns
// of it here, once per silence, and decides whether to stop it.
void MeasuringUnit::onSilence() {
    if (m_runAsked)
        appendLog(silenceLine(QDateTime::fromMSecsSinceEpoch(m_lastHeardMs).time()));
}

void MeasuringUnit::showPicture(int picture) {
    m_picture = picture;
    emit pictureChanged(picture);
}

void MeasuringUnit::setControls(bool canStart, bool canStop) {
    m_canStart = canStart;
    m_canStop = canStop;
    emit controlsChanged();
}

void MeasuringUnit::appendLog(const QString& line) {
    m_log.append(line);
    emit logAppended(line);
}

void MeasuringUnit::sendStartRun() {
    m_line.sendToInstrument(commandBytes(encodeStartRun(
        m_record.m_unitIndex + 1, m_record.m_preheatCount, m_record.m_measureCount)));
}

void MeasuringUnit::sendStopRun() {
    m_line.sendToInstrument(commandBytes(encodeStopRun(m_record.m_unitIndex + 1)));
}
