// InstrumentSimulator plays the instrument's end of the serial line on a file
// descriptor (a pseudo-terminal master or an opened serial device). It lives in
// the thread that creates it and is driven by that thread's event loop; the
// caller keeps the descriptor open for the simulator's lifetime and closes it.
//
// Received bytes are a stream without block boundaries: commands are taken
// from it as they complete, bytes that begin no command are skipped, and a
// partial command left over for more than `kStaleInputMs` is dropped.
//
//   FF F0 01 00     -> FF F0 p1..p6 (p = n, or n | 10 for an absent unit)
//   FF FE 02 n W M  -> FF FE 02 n, then unit n's test: W warm-up runs and M
//                      timed runs (each capped at 5), then the result frame,
//                      status 8 and status 1.
//   FF FE 03 n      -> unit n's test ends at once; its frames not yet sent are
//                      dropped and it goes idle without a word. Once the result
//                      frame is out, the closing status 8 and 1 still follow.
//   FF FE 04 xx and anything else: ignored.
//
// Repeated starts. The host repeats StartRun every few hundred milliseconds
// until it hears the acknowledgement, and the repeats it sent before that
// still arrive afterwards. They ask for the test already under way, so:
// - while the test runs up to its result, a repeat is acknowledged again, but
//   not while an acknowledgement of the unit still waits in the output queue
//   or left the line less than the guard time ago; the host gets at most one
//   acknowledgement per guard time however often it asks, and the queue
//   cannot fill up with them;
// - from the result on, the request has been served: a StartRun is a repeat
//   of it and is neither answered nor starts a test, until the host's StopRun
//   (which the station sends at the end of every run) or a pause of
//   `m_freshStartAfterMs` in the unit's StartRuns shows that the next one is a
//   new request. A new request that comes while the closing status frames are
//   still due is not answered; the host's next repeat finds the unit idle.
//
// One run: status 2, 3, (fault status), 4, 5, 6, then the flow time elapses,
// status 7 and the run's time frame (04 warm-up, 02 timed); the next run
// begins 3 s later. All these times are divided by the speed factor.
//
// Output. All units share one queue that goes out in order. Unit frames may
// follow each other closely and so share the host's blocks; presence lists,
// acknowledgements, garbage and split-frame parts are sent only after the line
// has been quiet for the guard time and are followed by the same silence, so
// each is a block of its own. A run of close unit frames is broken by a guard
// pause after `kMaxBurstMs`, well before the host's 4136 ms block limit.
#pragma once

#include "SimSettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <deque>
#include <random>
#include <vector>

class QSocketNotifier;
class QTimer;

class InstrumentSimulator : public QObject {
    Q_OBJECT
public:
    static constexpr int kStaleInputMs = 500;
    static constexpr int kMaxBurstMs = 2000;
    static constexpr int kMaxRuns = 5;

    InstrumentSimulator(int fd, const SimSettings& settings, QObject* parent = nullptr);
    ~InstrumentSimulator() override;

    // Starts listening on the descriptor (set non-blocking here).
    bool start();
    const SimSettings& settings() const { return m_settings; }
    // True while unit n (1..6) has a test going, including its closing frames.
    bool isUnitBusy(int unitNumber) const;
    // True while anything queued has not been written to the line yet.
    bool isSending() const { return !m_queue.empty() || !m_backlog.isEmpty(); }

signals:
    // One line per command taken and per write, for a traffic log.
    void trace(QString line);

private:
    enum class Out { Frame, Alone, Split };
    struct OutItem {
        QByteArray bytes;
        Out kind = Out::Frame;
        int unit = 0;      // the unit whose test sent it, 0 for none
        bool tail = false; // the rest of a split frame whose first part is out
        int ackOf = 0;     // the unit a start acknowledgement is for, 0 for none
    };
    struct Event {
        double atSeconds = 0; // instrument time from the start of the test
        QByteArray bytes;
        Out kind = Out::Frame;
        bool result = false; // the result frame: the test can no longer be stopped
        bool last = false;   // the final status 1: the unit is idle again
    };
    struct Unit {
        enum State { Idle, Running, Finishing } state = Idle;
        int startsSeen = 0;
        // The last test's result is out and no StopRun has come since.
        bool served = false;
        double lastStartMs = -1e9; // the last StartRun taken for this unit
        double lastAckMs = -1e9;   // when its last acknowledgement left the line
        std::vector<Event> events;
        std::size_t next = 0;
        qint64 startMs = 0;
        QTimer* timer = nullptr;
        std::mt19937_64 rng;
    };

    void onReadable();
    void onWritable();
    void handleCommand(const HostCommand& command);
    void onStartRun(int unitNumber, int warmups, int measures);
    void onStopRun(int unitNumber);
    void acknowledgeAgain(int unitNumber);
    void buildTest(int unitNumber, int warmups, int measures);
    void onUnitTimer(int unitNumber);
    double drawFlowTime(int unitNumber);

    void enqueue(QByteArray bytes, Out kind, int unit, int ackOf = 0);
    void pump();
    void transmit(const QByteArray& bytes);
    void flushBacklog();
    double nowMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

    int m_fd;
    SimSettings m_settings;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_pumpTimer = nullptr;
    QTimer* m_resumeRead = nullptr;
    QElapsedTimer m_clock;

    QByteArray m_received;
    double m_lastReceivedMs = 0;
    int m_presenceQueries = 0;
    Unit m_units[Wire::kUnitCount];

    std::deque<OutItem> m_queue;
    QByteArray m_backlog;       // written bytes the descriptor has not taken yet
    double m_lineFreeAt = -1e9; // when the last byte written has left the line
    double m_quietUntil = -1e9; // no byte may start before this
    double m_burstStart = 0;    // first write of the current run of close writes
};
