/*
 * Turns the signals of the units and a regular poll into a paced stream of station states. Both
 * end in refresh(), which compares each unit with m_seen and publishes at once or leaves the rest
 * of the interval to m_delayed. publish() is the one way out: it builds the state with current(),
 * restarts the clocks, calls the sink and then emits published(). m_units, m_seen and
 * m_runOperator share one index, so they are sized and cleared together.
 */
#include "core/results/LivePublisher.h"

#include "core/results/ResultsRecorder.h"
#include "core/results/RunRecord.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/Report.h"

#include <QSysInfo>
#include <cmath>

LivePublisher::LivePublisher(std::vector<MeasuringUnit*> units, const QString& program, Sink sink,
                             QObject* parent)
    : QObject(parent), m_units(std::move(units)), m_program(program), m_sink(std::move(sink)),
      m_seen(m_units.size()), m_runOperator(m_units.size()) {
    // A coarse timer may fire 5 % early: the pace is kept to the millisecond.
    m_delayed.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_delayed.setSingleShot(true);
    connect(&m_delayed, &QTimer::timeout, this, &LivePublisher::publish);
    m_heartbeat.setSingleShot(true);
    m_heartbeat.setInterval(kHeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &LivePublisher::publish);
    m_poll.setInterval(kMinIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &LivePublisher::refresh);
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &LivePublisher::refresh);
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        MeasuringUnit* unit = m_units[i];
        // A run is the operator's who started it, as its record says.
        connect(unit, &MeasuringUnit::runStarted, this,
                [this, i] { m_runOperator[i] = operatorNow(); });
        // Signals only start the timer; while it is active, further ones add nothing. The operator
        // above is noted within the signal itself, so the name is there when the refresh comes.
        const auto settle = [this] {
            if (m_started && !m_settle.isActive())
                m_settle.start();
        };
        connect(unit, &MeasuringUnit::statusChanged, this, settle);
        connect(unit, &MeasuringUnit::controlsChanged, this, settle);
        connect(unit, &MeasuringUnit::logAppended, this, settle);
        connect(unit, &MeasuringUnit::runStarted, this, settle);
        connect(unit, &MeasuringUnit::runEnded, this, settle);
        connect(unit, &MeasuringUnit::presenceChanged, this, settle);
        // The station is going: nothing more to say about its units.
        connect(unit, &QObject::destroyed, this, [this] {
            // The first unit to go ends the publishing for all of them, since its pointer in
            // m_units is no longer valid. With the list empty, publishNow() does nothing either.
            m_started = false;
            m_units.clear();
            m_seen.clear();
            m_runOperator.clear();
            for (QTimer* timer : {&m_delayed, &m_heartbeat, &m_poll, &m_settle})
                timer->stop();
        });
    }
}

void LivePublisher::setIntervals(int minIntervalMs, int heartbeatMs) {
    m_minIntervalMs = minIntervalMs;
    m_heartbeat.setInterval(heartbeatMs);
    m_poll.setInterval(minIntervalMs);
}

void LivePublisher::start() {
    // Set before publish(), which starts the heartbeat only for a started publisher.
    m_started = true;
    m_poll.start();
    publish();
}

void LivePublisher::publishNow() {
    if (!m_units.empty())
        publish();
}

StationLiveState LivePublisher::current() {
    takeChanges();
    StationLiveState state;
    state.host = QSysInfo::machineHostName();
    state.port = m_port;
    state.program = m_program;
    state.version = programVersion();
    state.heartbeatAt = utcNowText();
    state.units = m_seen;
    return state;
}

QString LivePublisher::operatorNow() const {
    const QString signedIn = m_operatorProvider ? m_operatorProvider() : QString();
    return signedIn.isEmpty() ? operatorLoginName() : signedIn;
}

UnitLiveState LivePublisher::unitState(std::size_t index) const {
    const MeasuringUnit& unit = *m_units[index];
    UnitLiveState state;
    state.unit = unit.slot() + 1;
    state.present = unit.isPresent();
    state.running = unit.isRunAsked() || unit.isRunning();
    state.statusCode = unit.statusByte();
    state.statusText = unit.statusText();
    if (state.running) {
        const UnitRecord& record = unit.record();
        // The warm-up runs come first; the first timed run ends them, however
        // many came.
        if (unit.timedRunsDone() == 0 && unit.warmupRunsDone() < record.m_preheatCount) {
            // With m_preheatCount 3 and 2 warm-ups done this says 2 of 3; after the third, 3 < 3
            // is false and the phase is timed, with 0 done.
            state.phase = UnitLiveState::kPhaseWarmup;
            state.runDone = unit.warmupRunsDone();
            state.runTotal = record.m_preheatCount;
        } else {
            state.phase = UnitLiveState::kPhaseTimed;
            state.runDone = unit.timedRunsDone();
            state.runTotal = record.m_measureCount;
        }
    }
    const std::vector<float>& times =
        unit.timedTimes().empty() ? unit.warmupTimes() : unit.timedTimes();
    // A NaN is unequal even to itself: let through, it would make the unit look changed at every
    // poll.
    if (!times.empty() && std::isfinite(times.back()))
        state.lastFlowTime = times.back();
    return state;
}

bool LivePublisher::takeChanges() {
    bool changed = false;
    if (!m_units.empty()) {
        const QString port = QStringLiteral("COM%1").arg(
            portNumberFromSetting(m_units.front()->settings().m_portSetting));
        changed = port != m_port;
        m_port = port;
    }
    // One time for the whole pass, so units found changed together carry the same stamp.
    const QString now = utcNowText();
    const QString signedIn = operatorNow();
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        UnitLiveState next = unitState(i);
        next.operatorName = next.running ? m_runOperator[i] : signedIn;
        // The old stamp is copied in before the comparison, because operator== compares changedAt
        // too. An empty stamp marks a unit not yet taken in, which gets its first one even if its
        // state equals the default.
        next.changedAt = m_seen[i].changedAt;
        if (next != m_seen[i] || next.changedAt.isEmpty()) {
            next.changedAt = now;
            m_seen[i] = next;
            changed = true;
        }
    }
    return changed;
}

void LivePublisher::refresh() {
    if (!m_started)
        return;
    // takeChanges() reports a change once, as it updates m_seen; m_dirty remembers it until
    // publish() has run.
    if (takeChanges())
        m_dirty = true;
    if (!m_dirty)
        return;
    // Before the first publication the clock is not valid and the interval counts as over. With
    // 1000 ms, a change 300 ms after a publication starts m_delayed with 700 ms; changes during
    // that time find it active and go out with it.
    const qint64 since = m_sincePublished.isValid() ? m_sincePublished.elapsed() : m_minIntervalMs;
    if (since >= m_minIntervalMs)
        publish();
    else if (!m_delayed.isActive())
        m_delayed.start(int(m_minIntervalMs - since));
}

void LivePublisher::publish() {
    // Whatever led here, the state below holds the newest changes, so a delayed publication still
    // waiting has nothing left to add.
    m_delayed.stop();
    const StationLiveState state = current();
    m_dirty = false;
    m_sincePublished.start();
    if (m_started)
        m_heartbeat.start();
    if (m_sink)
        m_sink(state);
    emit published(state);
}
