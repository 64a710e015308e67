// Publishes what a station's units are doing (LiveState.h) for those who
// watch the lab from elsewhere. It watches the units on their own thread and
// hands each new state to a sink (the results recorder, which writes it on
// its delivery thread): at once when something changed and nothing was
// published in the last second, else when that second is over, the newest
// state then; and a heartbeat every ten seconds when nothing changes. A
// change is never lost, only delayed.
#pragma once

#include "core/results/LiveState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class MeasuringUnit;

class LivePublisher : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinIntervalMs = 1000;
    static constexpr int kHeartbeatMs = 10000;

    using Sink = std::function<void(const StationLiveState&)>;

    // `units` the station's units by slot (they outlive the publisher);
    // `program` "zelv" or "zelv-run". Nothing is published before start().
    LivePublisher(std::vector<MeasuringUnit*> units, const QString& program, Sink sink,
                  QObject* parent = nullptr);

    // Who is signed in (as ResultsRecorder::setOperatorProvider); empty or
    // none: the computer's login name.
    void setOperatorProvider(std::function<QString()> provider) {
        m_operatorProvider = std::move(provider);
    }
    // For tests, which cannot wait ten seconds.
    void setIntervals(int minIntervalMs, int heartbeatMs);

    // Publishes the state now, then as the units change.
    void start();
    // Publishes the state now, whenever the last one went (a program that
    // ends says what it left behind).
    void publishNow();
    // The station's state as it would be published now.
    StationLiveState current();

signals:
    // A state went to the sink.
    void published(const StationLiveState& state);

private:
    // Takes in what changed and publishes it, now or within the interval.
    void refresh();
    // Notes what changed since last seen; true when anything did.
    bool takeChanges();
    // Takes in the changes and publishes.
    void publish();
    QString operatorNow() const;
    UnitLiveState unitState(std::size_t index) const;

    std::vector<MeasuringUnit*> m_units;
    QString m_program;
    Sink m_sink;
    std::function<QString()> m_operatorProvider;
    // The units as last seen, with when each changed, and who started each
    // one's run (the run is theirs, as its record says).
    std::vector<UnitLiveState> m_seen;
    std::vector<QString> m_runOperator;
    QString m_port;
    bool m_started = false;
    bool m_dirty = false;
    int m_minIntervalMs = kMinIntervalMs;
    QElapsedTimer m_sincePublished;
    QTimer m_delayed;   // the rest of the interval after a publication
    QTimer m_heartbeat; // restarted by every publication
    QTimer m_poll;      // what sends no signal: the operator, the port
    // A unit's command emits several signals on the way; what it changed is
    // taken in once, after it.
    QTimer m_settle;
};
