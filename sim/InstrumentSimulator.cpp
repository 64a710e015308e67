/*
 * Plays the measuring units at the far end of a line, on a file descriptor the caller opened.
 * Received bytes are cut into commands; an accepted start is acknowledged and laid out as a list
 * of timed events, which the unit's single-shot timer moves into one output queue shared by the
 * units. The pump empties that queue in order, keeping the silences between blocks by a computed
 * time at which the line falls free. Notifiers and timers drive all of it, so nothing is received
 * before start() has succeeded and the event loop runs.
 */
#include "InstrumentSimulator.h"

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The course of one run in instrument seconds from its start; the flow time
// is timed from status 6 on.
constexpr double kLiftAt = 2.0;         // status 3: lifting the liquid
constexpr double kFaultAt = 6.0;        // the injected fault status, while lifting
constexpr double kUpperPointAt = 10.0;  // status 4: upper detection point reached
constexpr double kFallAt = 11.0;        // status 5: liquid falling back
constexpr double kTimingAt = 13.0;      // status 6: timing starts
constexpr double kTimeFrameAfter = 0.2; // time frame after status 7
// With a flow of 100 s, status 7 comes at 113 s, the time frame at 113.2 s and the next run's
// status 2 at 116.2 s. After a last run the result follows at 113.5 s, status 8 at 114.2 s and
// status 1 at 116.2 s.
constexpr double kNextRunAfter = 3.0;   // next run after the time frame
constexpr double kResultAfter = 0.3;    // after the last time frame
constexpr double kEndAfter = 1.0;       // status 8, after the last time frame
constexpr double kReadyAfter = 3.0;     // status 1, after the last time frame
constexpr int kResumeReadMs = 200;      // after the line reported an error

template <std::size_t N> QByteArray Bytes(const std::array<std::uint8_t, N>& a) {
    return QByteArray(reinterpret_cast<const char*>(a.data()), qsizetype(N));
}

QByteArray Bytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}
} // namespace

InstrumentSimulator::InstrumentSimulator(int fd, const SimSettings& settings, QObject* parent)
    : QObject(parent), m_fd(fd), m_settings(settings) {
    std::random_device entropy;
    for (int i = 0; i < Wire::kUnitCount; ++i) {
        Unit& unit = m_units[i];
        // Each unit draws from a generator of its own, so that a fixed seed
        // gives every unit the same times whatever the other units do.
        const std::uint64_t base = m_settings.m_seed ? *m_settings.m_seed : entropy();
        // The unit's index is part of the seed, so units sharing one fixed base still draw
        // different times. The 64-bit base goes in as two halves because seed_seq keeps 32 bits of
        // each value.
        std::seed_seq seq{std::uint32_t(base), std::uint32_t(base >> 32), std::uint32_t(i)};
        unit.rng.seed(seq);
        unit.timer = new QTimer(this);
        unit.timer->setSingleShot(true);
        unit.timer->setTimerType(Qt::PreciseTimer);
        connect(unit.timer, &QTimer::timeout, this, [this, i] { onUnitTimer(i + 1); });
    }
    m_pumpTimer = new QTimer(this);
    m_pumpTimer->setSingleShot(true);
    m_pumpTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pumpTimer, &QTimer::timeout, this, &InstrumentSimulator::pump);
    m_resumeRead = new QTimer(this);
    m_resumeRead->setSingleShot(true);
    m_resumeRead->setInterval(kResumeReadMs);
    connect(m_resumeRead, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
    });
    m_clock.start();
}

InstrumentSimulator::~InstrumentSimulator() = default;

// Returns false for a negative descriptor, a second call or a failing fcntl. The descriptor has to
// be non-blocking: onReadable reads until nothing is left, and a blocking read would halt the
// timers with it.
bool InstrumentSimulator::start() {
    if (m_fd < 0 || m_readNotifier)
        return false;
    const int flags = ::fcntl(m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    m_readNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &InstrumentSimulator::onReadable);
    m_writeNotifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    // Enabled only while a backlog waits; otherwise it would fire continually on a line that can
    // take bytes.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &InstrumentSimulator::onWritable);
    return true;
}

// A unit counts as busy from the start it accepts until its last event is queued, the finishing
// phase included. Numbers outside the range give false.
bool InstrumentSimulator::isUnitBusy(int unitNumber) const {
    if (unitNumber < 1 || unitNumber > Wire::kUnitCount)
        return false;
    return m_units[unitNumber - 1].state != Unit::Idle;
}

void InstrumentSimulator::onReadable() {
    for (;;) {
        char buffer[512];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            const double now = nowMs();
            // The start of a command left over from an earlier read is dropped after too long a
            // pause, so that it cannot join up with the bytes of a later command.
            if (!m_received.isEmpty() && now - m_lastReceivedMs > kStaleInputMs) {
                emit trace(QStringLiteral("rx dropped stale %1").arg(hex(m_received)));
                m_received.clear();
            }
            m_received.append(buffer, qsizetype(n));
            m_lastReceivedMs = now;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // End of file or an error (a device that went away, a pseudo-terminal
        // nobody holds): listen again a little later instead of spinning.
        m_readNotifier->setEnabled(false);
        m_resumeRead->start();
        break;
    }

    QByteArray skipped;
    while (!m_received.isEmpty()) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(m_received.constData());
        const HostCommand command = parseHostCommand(data, std::size_t(m_received.size()));
        // The bytes stay in m_received for the next read to complete. Every other outcome must
        // carry a length of at least 1, or this loop would not end.
        if (command.kind == HostCommand::Incomplete)
            break;
        if (command.kind == HostCommand::Unknown) {
            // Unusable bytes are gathered into one trace line, which is written before the next
            // good command so that the trace keeps the order of arrival.
            skipped.append(m_received.left(command.length));
        } else {
            if (!skipped.isEmpty()) {
                emit trace(QStringLiteral("rx ignored %1").arg(hex(skipped)));
                skipped.clear();
            }
            emit trace(QStringLiteral("rx %1").arg(hex(m_received.left(command.length))));
            handleCommand(command);
        }
        m_received.remove(0, command.length);
    }
    if (!skipped.isEmpty())
        emit trace(QStringLiteral("rx ignored %1").arg(hex(skipped)));
}

void InstrumentSimulator::handleCommand(const HostCommand& command) {
    switch (command.kind) {
    case HostCommand::PresenceQuery: {
        ++m_presenceQueries;
        // With m_presenceAfter at 3, queries 1 and 2 go unanswered and the third and later ones
        // get the list; 0 or less means no answer at all. The count is not reset.
        if (m_settings.m_presenceAfter <= 0 || m_presenceQueries < m_settings.m_presenceAfter) {
            emit trace(
                QStringLiteral("   presence query %1 left unanswered").arg(m_presenceQueries));
            return;
        }
        std::array<bool, Wire::kUnitCount> present{};
        for (int i = 0; i < Wire::kUnitCount; ++i)
            present[std::size_t(i)] = !m_settings.m_absent[std::size_t(i)];
        enqueue(Bytes(encodePresenceList(present)), Out::Alone, 0);
        return;
    }
    case HostCommand::StartRun:
    case HostCommand::StopRun: {
        const int unitNumber = command.unit;
        if (unitNumber < 1 || unitNumber > Wire::kUnitCount) {
            emit trace(QStringLiteral("   no unit %1 here").arg(unitNumber));
            return;
        }
        if (m_settings.m_absent[std::size_t(unitNumber - 1)]) {
            emit trace(QStringLiteral("   unit %1 is absent").arg(unitNumber));
            return;
        }
        if (command.kind == HostCommand::StartRun)
            onStartRun(unitNumber, command.warmups, command.measures);
        else
            onStopRun(unitNumber);
        return;
    }
    default:
        return;
    }
}

// Decides whether a start is a repeat or a new test. The order of the checks matters: a running
// unit only acknowledges again, a served one waits for a stop or a long enough gap, and a
// finishing one refuses.
void InstrumentSimulator::onStartRun(int unitNumber, int warmups, int measures) {
    Unit& unit = m_units[unitNumber - 1];
    const double now = nowMs();
    const double sinceLastStart = now - unit.lastStartMs;
    // Updated even for starts that are then ignored, so the gap is measured between successive
    // starts. A host repeating faster than m_freshStartAfterMs does not get a new test that way,
    // however long it goes on.
    unit.lastStartMs = now;
    if (unit.state == Unit::Running) {
        // The host has not heard the acknowledgement yet; the test that is
        // going on carries on.
        acknowledgeAgain(unitNumber);
        return;
    }
    if (unit.served) {
        if (sinceLastStart < m_settings.m_freshStartAfterMs) {
            emit trace(QStringLiteral("   unit %1 has served this start already").arg(unitNumber));
            return;
        }
        unit.served = false;
    }
    if (unit.state == Unit::Finishing) {
        emit trace(QStringLiteral("   unit %1 is still finishing its test").arg(unitNumber));
        return;
    }
    ++unit.startsSeen;
    // With m_ackAfter at 2 the first start is passed over and the second accepted. Zero or less
    // leaves every start unacknowledged, and no test begins.
    if (m_settings.m_ackAfter <= 0 || unit.startsSeen < m_settings.m_ackAfter) {
        emit trace(QStringLiteral("   start %1 of unit %2 left unacknowledged")
                       .arg(unit.startsSeen)
                       .arg(unitNumber));
        return;
    }
    unit.startsSeen = 0;
    // Queued as nobody's: a stop that follows must not take it back.
    enqueue(Bytes(encodeStartAck(unitNumber)), Out::Alone, 0, unitNumber);
    // Comes after the acknowledgement is queued, because buildTest queues the first status frame
    // at once and the host must see the acknowledgement before it.
    buildTest(unitNumber, std::min(warmups, kMaxRuns), std::min(measures, kMaxRuns));
}

// Answers a repeated start at most once per guard time. lastAckMs is the computed end of the
// acknowledgement on the line and may still lie ahead; the difference is then negative and also
// counts as too recent.
void InstrumentSimulator::acknowledgeAgain(int unitNumber) {
    const bool queued =
        std::any_of(m_queue.begin(), m_queue.end(),
                    [unitNumber](const OutItem& item) { return item.ackOf == unitNumber; });
    if (queued || nowMs() - m_units[unitNumber - 1].lastAckMs < m_settings.m_guardMs) {
        emit trace(QStringLiteral("   unit %1 acknowledged already").arg(unitNumber));
        return;
    }
    enqueue(Bytes(encodeStartAck(unitNumber)), Out::Alone, 0, unitNumber);
}

// Cancels a test only while it is Running. Once the result is queued the unit is Finishing, and
// its statuses 8 and 1 still go out after a stop.
void InstrumentSimulator::onStopRun(int unitNumber) {
    Unit& unit = m_units[unitNumber - 1];
    unit.startsSeen = 0;
    // The host has taken the end of the test: its next start is a new one.
    unit.served = false;
    if (unit.state != Unit::Running)
        return;
    unit.timer->stop();
    unit.events.clear();
    unit.next = 0;
    unit.state = Unit::Idle;
    // What the test has queued but not begun to send goes too; the rest of a
    // frame already half on the line still follows.
    std::erase_if(m_queue, [unitNumber](const OutItem& item) {
        return item.unit == unitNumber && !item.tail;
    });
    emit trace(QStringLiteral("   unit %1 stopped").arg(unitNumber));
}

// The mean is blank time times ratio, so 100 s and 1.5 give 150 s. Without noise the generator is
// not touched and each run gets the same time.
double InstrumentSimulator::drawFlowTime(int unitNumber) {
    const std::size_t i = std::size_t(unitNumber - 1);
    double seconds = m_settings.m_dBlankTime[i] * m_settings.m_dRatio[i];
    if (m_settings.m_dNoise > 0)
        seconds += std::normal_distribution<double>(0.0, m_settings.m_dNoise)(m_units[i].rng);
    // The instrument never times a negative or vanishing flow.
    return std::max(seconds, 0.1);
}

// Lays out the whole test in advance, then starts it. Events must be added in ascending time,
// since onUnitTimer stops at the first one not yet due. With no runs at all lastTimeFrame stays 0,
// and the result comes 0.3 s after the start.
void InstrumentSimulator::buildTest(int unitNumber, int warmups, int measures) {
    Unit& unit = m_units[unitNumber - 1];
    const Out frame = m_settings.m_splitFrames ? Out::Split : Out::Frame;
    std::vector<Event> events;
    auto add = [&](double at, QByteArray bytes, Out kind = Out::Frame) {
        // A plain frame becomes a split one when the settings ask for it; a block added as Alone
        // keeps its kind.
        events.push_back({at, std::move(bytes), kind == Out::Frame ? frame : kind, false, false});
    };
    auto status = [&](double at, std::uint8_t s) {
        add(at, Bytes(encodeStatusFrame(unitNumber, s)));
    };

    std::vector<float> times;
    double start = 0;
    double lastTimeFrame = 0;
    for (int run = 0; run < warmups + measures; ++run) {
        const bool warmup = run < warmups;
        const double flow = drawFlowTime(unitNumber);
        status(start, 2);
        if (m_settings.m_garbage) {
            // Queued as a block of its own, so the bytes are not joined to the status frame before
            // them.
            const QByteArray garbage =
                QByteArray("\x55\xAA", 2) + Bytes(encodeStatusFrame(unitNumber, 0x09));
            add(start, garbage, Out::Alone);
        }
        status(start + kLiftAt, 3);
        if (m_settings.m_faultStatus)
            status(start + kFaultAt, *m_settings.m_faultStatus);
        status(start + kUpperPointAt, 4);
        status(start + kFallAt, 5);
        status(start + kTimingAt, 6);
        status(start + kTimingAt + flow, 7);
        lastTimeFrame = start + kTimingAt + flow + kTimeFrameAfter;
        const auto type = warmup ? Wire::kTypeWarmupTime : Wire::kTypeMeasureTime;
        add(lastTimeFrame, Bytes(encodeTimeFrame(unitNumber, type, float(flow))));
        if (!warmup)
            times.push_back(float(flow));
        start = lastTimeFrame + kNextRunAfter;
    }

    std::uint8_t count = std::uint8_t(times.size());
    // The times are padded or cut to the forced count, so the two agree: three timed runs with a
    // count of 7 get four more draws, with a count of 2 the third time is dropped.
    if (m_settings.m_badCount) {
        count = *m_settings.m_badCount;
        while (times.size() < count)
            times.push_back(float(drawFlowTime(unitNumber)));
        times.resize(count);
    }
    add(lastTimeFrame + kResultAfter, Bytes(encodeResultFrame(unitNumber, count, times)));
    // The mark belongs to the event just added, so nothing may be added between the two lines. The
    // same holds for the last mark below.
    events.back().result = true;
    status(lastTimeFrame + kEndAfter, 8);
    status(lastTimeFrame + kReadyAfter, 1);
    events.back().last = true;

    emit trace(QStringLiteral("   unit %1 starts: %2 warm-up, %3 timed")
                   .arg(unitNumber)
                   .arg(warmups)
                   .arg(measures));
    unit.timer->stop();
    unit.events = std::move(events);
    unit.next = 0;
    // The fraction is cut off, so the start is not later than now and the events at 0 s go out in
    // the call below.
    unit.startMs = qint64(nowMs());
    unit.state = Unit::Running;
    onUnitTimer(unitNumber);
}

// Queues every event that has fallen due, then sets the timer for the next. At speed 10 an event
// at 13 s is due 1300 ms after startMs. A late timer catches up on several events in one call.
void InstrumentSimulator::onUnitTimer(int unitNumber) {
    Unit& unit = m_units[unitNumber - 1];
    const auto due = [&](const Event& event) {
        return double(unit.startMs) + event.atSeconds * 1000.0 / m_settings.m_dSpeed;
    };
    const double now = nowMs();
    while (unit.next < unit.events.size() && due(unit.events[unit.next]) <= now) {
        const Event& event = unit.events[unit.next++];
        enqueue(event.bytes, event.kind, unitNumber);
        // From here a stop no longer cancels the test, and a further start is ignored until a stop
        // arrives or the gap between starts is long enough.
        if (event.result) {
            unit.state = Unit::Finishing;
            unit.served = true;
        }
        if (event.last)
            unit.state = Unit::Idle;
    }
    if (unit.next < unit.events.size()) {
        // Rounded up so that the timer does not fire before the event is due. The delay is
        // positive because the loop above ended on an event later than now.
        unit.timer->start(int(std::ceil(due(unit.events[unit.next]) - now)));
    } else {
        unit.events.clear();
        unit.next = 0;
    }
}

// Unit 0 marks an item that belongs to no test, which a stop leaves in the queue. A nonzero ackOf
// names the unit the item acknowledges.
void InstrumentSimulator::enqueue(QByteArray bytes, Out kind, int unit, int ackOf) {
    m_queue.push_back({std::move(bytes), kind, unit, false, ackOf});
    pump();
}

// Sends from the head of the queue until it is empty or the head has to wait, in which case the
// timer calls again. Later items do not overtake a waiting head, so the order of queueing is the
// order on the line.
void InstrumentSimulator::pump() {
    const double now = nowMs();
    const double guard = m_settings.m_guardMs;
    while (!m_queue.empty()) {
        OutItem& head = m_queue.front();
        double earliest = m_quietUntil;
        // Alone and Split items need a full guard time of silence before them. Plain frames may
        // follow one another directly, until a burst has lasted kMaxBurstMs; then they too wait
        // for a silence.
        if (head.kind != Out::Frame)
            earliest = std::max(earliest, m_lineFreeAt + guard);
        else if (now - m_lineFreeAt < guard && now - m_burstStart >= kMaxBurstMs)
            earliest = std::max(earliest, m_lineFreeAt + guard);
        if (now < earliest) {
            m_pumpTimer->start(std::max(1, int(std::ceil(earliest - now))));
            return;
        }
        switch (head.kind) {
        case Out::Frame: {
            // Unit frames waiting together go out together: the host walks
            // them back to back.
            QByteArray bytes;
            while (!m_queue.empty() && m_queue.front().kind == Out::Frame) {
                bytes += m_queue.front().bytes;
                m_queue.pop_front();
            }
            transmit(bytes);
            break;
        }
        case Out::Alone:
            transmit(head.bytes);
            // Read after transmit, which moves m_lineFreeAt to the end of this acknowledgement,
            // and before pop_front, which destroys the item head refers to.
            if (head.ackOf)
                m_units[head.ackOf - 1].lastAckMs = m_lineFreeAt;
            m_queue.pop_front();
            // Holds back plain frames as well, so that nothing runs on directly from this block.
            m_quietUntil = m_lineFreeAt + guard;
            break;
        case Out::Split: {
            // A 9-byte frame goes as 4 bytes, then 5. The rest stays at the head as an Alone item,
            // so the pause is the longer of m_splitPauseMs and the guard time; the tail mark keeps
            // a stop from removing it.
            const qsizetype half = head.bytes.size() / 2;
            transmit(head.bytes.left(half));
            head.bytes.remove(0, half);
            head.kind = Out::Alone;
            head.tail = true;
            m_quietUntil = m_lineFreeAt + m_settings.m_splitPauseMs;
            break;
        }
        }
    }
}

// Hands the bytes over at once but counts the line as busy for their duration: 10 bytes at 2 ms
// each move m_lineFreeAt on by 20 ms. A silence of at least the guard time before them begins a
// new burst.
void InstrumentSimulator::transmit(const QByteArray& bytes) {
    const double now = nowMs();
    const double start = std::max(now, m_lineFreeAt);
    if (start - m_lineFreeAt >= m_settings.m_guardMs)
        m_burstStart = start;
    m_lineFreeAt = start + double(bytes.size()) * m_settings.m_dByteTimeMs;
    emit trace(QStringLiteral("tx %1").arg(hex(bytes)));
    m_backlog += bytes;
    flushBacklog();
}

// Writes as much as the descriptor takes and keeps the rest in order. A full descriptor turns the
// write notifier on, and onWritable continues from there; any other failure drops the whole
// backlog, so that old bytes do not hold up later ones.
void InstrumentSimulator::flushBacklog() {
    while (!m_backlog.isEmpty()) {
        const ssize_t n = ::write(m_fd, m_backlog.constData(), std::size_t(m_backlog.size()));
        if (n > 0) {
            m_backlog.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Nobody is reading the line just now: the rest goes when it can.
            if (m_writeNotifier)
                m_writeNotifier->setEnabled(true);
            return;
        }
        emit trace(QStringLiteral("tx failed, %1 bytes dropped").arg(m_backlog.size()));
        m_backlog.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void InstrumentSimulator::onWritable() {
    flushBacklog();
}
