/*
 * Runs the link to the instrument: it sends presence queries until a list answers, routes each
 * received block to the units in the slot table, and reopens the device after a loss. Both start()
 * and reopenLine() pass through beginLink(), so a restored line goes through the same handshake as
 * a first one. Timers and blocks arrive through the event loop, and a unit or signal handler may
 * run a nested loop. Timers are therefore re-armed before signals go out, and slots are looked up
 * afresh for each frame.
 */
#include "core/link/LinkSupervisor.h"

#include "core/link/Protocol.h"
#include "core/link/SerialChannel.h"

#include <QLoggingCategory>
#include <QTimerEvent>

// Traces are off unless asked for: QT_LOGGING_RULES="zelv.*.debug=true".
Q_LOGGING_CATEGORY(lcSupervisor, "zelv.supervisor", QtInfoMsg)

namespace {
QByteArray commandBytes(const Command4& command) {
    return QByteArray(reinterpret_cast<const char*>(command.data()), qsizetype(command.size()));
}
} // namespace

LinkSupervisor::LinkSupervisor(QObject* parent) : QObject(parent) {}

// The slots are emptied first, so a block that still reaches handleBlock() while the channel is
// torn down is dropped instead of touching a unit.
LinkSupervisor::~LinkSupervisor() {
    m_slots.fill(nullptr);
    m_channel.reset();
}

// The signals are connected before the port is opened, so a failure reported during opening is
// already forwarded. The range test comes before the cast to unsigned, which would turn a negative
// port into a huge one.
bool LinkSupervisor::start(int port) {
    m_channel = std::make_unique<SerialChannel>();
    m_channel->setTrace(m_trace);
    connect(m_channel.get(), &SerialChannel::blockReceived, this,
            [this](const QByteArray& block, int) { handleBlock(block); });
    connect(m_channel.get(), &SerialChannel::failureReported, this,
            &LinkSupervisor::channelFailure);
    connect(m_channel.get(), &SerialChannel::lineLost, this, &LinkSupervisor::onLineLost);
    if (port < 1 || port > 4 || !openPort(unsigned(port))) {
        qCDebug(lcSupervisor, "Port %d cannot be opened", port);
        m_channel.reset();
        return false;
    }
    beginLink();
    return true;
}

bool LinkSupervisor::openPort(unsigned port) {
    return m_channel->open(this, port, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512);
}

void LinkSupervisor::setTrace(ProtocolTrace* trace) {
    m_trace = trace;
    if (m_channel)
        m_channel->setTrace(trace);
}

// Needs an open channel. The monitor starts before the query is sent, so a reader is already there
// for the answer.
void LinkSupervisor::beginLink() {
    m_channel->startMonitor();
    m_timers.set(kPollTimer, kFirstPollMs);
    sendToInstrument(commandBytes(encodePresenceQuery()));
    m_timers.set(kGiveUpTimer, kGiveUpMs);
}

void LinkSupervisor::sendToInstrument(const QByteArray& bytes) {
    if (m_channel)
        m_channel->send(bytes.constData(), int(bytes.size()));
}

// The channel object is closed but kept, because reopenLine() asks it for the port number. Both
// watchdog timers are killed, so no poll is sent and no give-up fires until beginLink() arms them
// again.
void LinkSupervisor::onLineLost(const QString& reason) {
    if (!m_channel)
        return;
    const unsigned port = m_channel->getPortNumber();
    qCDebug(lcSupervisor, "Line lost (%s): reopening %s every %d ms", qPrintable(reason),
            qPrintable(SerialChannel::deviceForPort(port)), kReopenMs);
    // Closed first, so the runs stopped below cannot queue a StopRun for a
    // line that is gone.
    m_channel->close();
    m_timers.kill(kPollTimer);
    m_timers.kill(kGiveUpTimer);
    m_timers.set(kReopenTimer, kReopenMs);
    for (MeasuringUnit* unit : m_slots)
        if (unit)
            unit->lineLost();
    emit lineLost(reason);
}

// onTimer() has already killed the reopen timer, so each failed attempt must arm it again or the
// retries would end.
void LinkSupervisor::reopenLine() {
    if (!m_channel || !openPort(m_channel->getPortNumber())) {
        m_timers.set(kReopenTimer, kReopenMs);
        return;
    }
    qCDebug(lcSupervisor, "Line reopened");
    beginLink();
    emit lineRestored();
}

// idOf() yields 0 for a timer that is not in the table, which is why the numbered timers start at
// 1.
void LinkSupervisor::timerEvent(QTimerEvent* event) {
    if (const int id = m_timers.idOf(event->timerId()))
        onTimer(id);
    else
        QObject::timerEvent(event);
}

// Each timer is killed as it fires and so acts once; only the branches that set it again make it
// repeat.
void LinkSupervisor::onTimer(int id) {
    m_timers.kill(id);
    if (id == kReopenTimer) {
        reopenLine();
        return;
    }
    if (id == kPollTimer) {
        // Armed before the signal, since a handler that runs its own loop would otherwise hold up
        // the next poll.
        m_timers.set(kPollTimer, kPollMs);
        sendToInstrument(commandBytes(encodePresenceQuery()));
        // A box shown for this runs its own loop, which keeps polling and
        // dispatching meanwhile.
        emit communicationFailing();
        return;
    }
    m_timers.kill(kPollTimer);
    for (MeasuringUnit* unit : m_slots)
        if (unit)
            unit->setPresent(false);
}

void LinkSupervisor::handleBlock(const QByteArray& received) {
    // Our own copy: a unit may open a box whose loop dispatches the next
    // block before this one is done.
    const QByteArray block = received.left(qsizetype(Wire::kMaxBlock));
    // One empty slot drops the whole block, so the null checks further down matter only for units
    // that leave while this block is being handled.
    for (MeasuringUnit* unit : m_slots)
        if (!unit)
            return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.constData());
    const auto length = std::size_t(block.size());

    switch (classifyBlock(bytes, length)) {
    case BlockKind::PresenceList:
        // Entries begin after the two header bytes. For example, FF F0 01 12 marks slot 0 present
        // and slot 1 absent and leaves the other slots as they were.
        for (std::size_t i = 2; i < length; ++i) {
            const PresenceEntry entry = decodePresenceByte(bytes[i]);
            if (entry.slot)
                if (MeasuringUnit* unit = m_slots[std::size_t(*entry.slot)])
                    unit->setPresent(entry.present);
        }
        m_timers.kill(kPollTimer);
        m_timers.kill(kGiveUpTimer);
        sendToInstrument(commandBytes(encodePresenceConfirm()));
        emit linked();
        break;
    case BlockKind::StartAck:
        if (const auto slot = unitIndexFromWire(bytes[3]))
            if (MeasuringUnit* unit = m_slots[std::size_t(*slot)])
                unit->acknowledgeStart();
        break;
    case BlockKind::UnitFrames:
        walkUnitFrames(bytes, length, [this](const std::uint8_t* frame, std::size_t left) {
            const auto slot = unitIndexFromWire(frame[2]);
            // A unit may have left the table inside a nested loop meanwhile.
            MeasuringUnit* unit = slot ? m_slots[std::size_t(*slot)] : nullptr;
            if (unit)
                return unit->handleData(frame, int(left));
            // With no unit to consume the frame, a complete one is stepped over so that later
            // frames in the block still reach their units. Any other outcome returns 0 and ends
            // the walk.
            const FrameSize size = unitFrameLength(frame, left);
            return size.kind == FrameSize::Complete ? size.length : 0;
        });
        break;
    case BlockKind::Ignored:
        break;
    }
}

QList<MeasuringUnit*> LinkSupervisor::unitsInRun() const {
    QList<MeasuringUnit*> units;
    for (MeasuringUnit* unit : m_slots)
        if (unit && unit->isRunAsked())
            units.append(unit);
    return units;
}

// Works on the list unitsInRun() built beforehand, so a run that ends during the loop does not
// disturb the iteration.
void LinkSupervisor::stopRuns() {
    for (MeasuringUnit* unit : unitsInRun())
        unit->stop();
}

// Slots are handed out in turn and wrap after the last one. The destroyed signal arrives when the
// derived part of the unit is already gone, so unregisterUnit() only compares the pointer and
// never dereferences it.
void LinkSupervisor::registerUnit(MeasuringUnit* unit) {
    m_slots[std::size_t(m_nextSlot)] = unit;
    m_nextSlot = (m_nextSlot + 1) % int(m_slots.size());
    connect(unit, &QObject::destroyed, this, [this, unit] { unregisterUnit(unit); });
}

void LinkSupervisor::unregisterUnit(MeasuringUnit* unit) {
    for (MeasuringUnit*& entry : m_slots)
        if (entry == unit)
            entry = nullptr;
}
