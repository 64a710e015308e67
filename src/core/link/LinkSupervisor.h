// LinkSupervisor keeps the station's one line to the instrument: it opens the
// port, greets the instrument, watches the start of the link, hands each
// received block to the measuring units it concerns, and brings the line back
// after it was lost. It owns nothing on the screen; it tells what happens
// through its signals.
//
// Start. start() opens port 1 or 2, starts the channel's monitor, sends the
// first PresenceQuery and arms the watchdog: the poll timer polls again after
// 3000 ms and then every 500 ms, each time announcing communicationFailing();
// the give-up timer ends the polling after 10000 ms and marks every unit
// absent. An accepted presence list stops both and is confirmed.
//
// Slots. Entry i of the slot table is the unit with number i + 1 on the wire.
// Units register in order of creation and leave the table when they are
// destroyed; every block is dropped until all six have registered, and each
// block is parsed by itself from its first byte (no carry-over).
//
// A lost line (a hang-up, an I/O error) is closed; every unit hears of it
// (a run under way stops) and shows absent; lineLost() is announced; the same
// device is opened again every 2000 ms, and once it opens the link starts
// again as at start-up and lineRestored() is announced.
//
// Everything runs on the thread the supervisor lives on (the GUI thread in
// the station); the channel's monitor thread reaches it only through the
// channel's queued signals.
#pragma once

#include "core/NumberedTimers.h"
#include "core/unit/MeasuringUnit.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <array>
#include <memory>

class ProtocolTrace;
class SerialChannel;

class LinkSupervisor : public QObject, public UnitLine {
    Q_OBJECT
public:
    static constexpr int kFirstPollMs = 3000;
    static constexpr int kPollMs = 500;
    static constexpr int kGiveUpMs = 10000;
    static constexpr int kReopenMs = 2000;
    // The numbered timers of the watchdog and the reopening.
    static constexpr int kPollTimer = 1;
    static constexpr int kGiveUpTimer = 2;
    static constexpr int kReopenTimer = 3;

    explicit LinkSupervisor(QObject* parent = nullptr);
    ~LinkSupervisor() override;

    // Opens port `port` (1..4) and starts the link; false when the port
    // cannot be opened (nothing is left open then).
    bool start(int port);

    // The slot the next unit takes, and the table itself.
    int nextSlot() const { return m_nextSlot; }
    void registerUnit(MeasuringUnit* unit);
    void unregisterUnit(MeasuringUnit* unit);
    MeasuringUnit* unitInSlot(int slot) const { return m_slots[std::size_t(slot)]; }
    // From now on every block is dropped (the program is ending).
    void dropAllUnits() { m_slots.fill(nullptr); }
    // The units with a run asked for (started and not yet ended), in slot
    // order.
    QList<MeasuringUnit*> unitsInRun() const;
    // Ends each of those runs as its Stop would: the StopRuns are queued in
    // slot order, and each run ends as stopped (runEnded). When the program
    // ends, the channel writes them before it closes the line.
    void stopRuns();

    SerialChannel* channel() const { return m_channel.get(); }
    // Every block on the line, this one and any reopened later, goes to
    // `trace` as well (nullptr: none). The trace must outlive the link.
    void setTrace(ProtocolTrace* trace);
    bool isTimerActive(int id) const { return m_timers.isActive(id); }

    void sendToInstrument(const QByteArray& bytes) override;

    // The receive dispatcher: one block as the channel delivered it.
    void handleBlock(const QByteArray& block);

signals:
    // A poll went out unanswered (3000 ms after the start, then every 500 ms).
    void communicationFailing();
    // A presence list was accepted.
    void linked();
    void lineLost(const QString& reason);
    void lineRestored();
    // The channel failed at a platform call; the text is its report.
    void channelFailure(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    bool openPort(unsigned port);
    void beginLink();
    void onLineLost(const QString& reason);
    void reopenLine();
    void onTimer(int id);

    std::unique_ptr<SerialChannel> m_channel;
    ProtocolTrace* m_trace = nullptr;
    std::array<MeasuringUnit*, 6> m_slots{};
    int m_nextSlot = 0;
    NumberedTimers m_timers{this};
};
