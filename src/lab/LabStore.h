// The lab view's side of the results store: one connection on a thread of
// its own, so that a store that is slow or gone never holds up the server's
// event loop (and the event streams on it).
//
// It follows the store by itself: the stations' live state (on PostgreSQL as
// each station's NOTIFY comes; on SQLite by looking at the newest heartbeat
// once a second) and the chain (its newest row, once a second), and says what
// changed. Other questions come as jobs, run in turn on its thread, whose
// answers go back to the thread that asked.
//
// A store that cannot be reached is tried again every two seconds; a call
// that outlives kCallLimitMs (a server that answers nothing, not even its own
// statement timeout) has its connection cut.
#pragma once

#include "core/results/LiveState.h"
#include "core/results/ResultsStore.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>

class LabStoreWorker;

// What a job answers: an HTTP status, its type and body. `storeDown` means
// the store could not be asked; the server says so in the asker's language.
struct LabReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    bool storeDown = false;
    // Runs for the asker to draw (charts are drawn on the asker's thread).
    std::vector<RunRecord> runs;
};

class LabStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 1000;
    static constexpr int kRetryMs = 2000;
    static constexpr int kStatementTimeoutMs = 5000;
    static constexpr int kCallLimitMs = 10000;

    explicit LabStore(const QString& storeUrl, QObject* parent = nullptr);
    ~LabStore() override;

    using Job = std::function<LabReply(ResultsStore&)>;
    // Runs `job` on the store's thread with the store open, and hands its
    // reply to `done` on `context`'s thread (not at all once `context` is
    // gone). With the store out of reach, the reply says storeDown.
    void run(Job job, QObject* context, std::function<void(const LabReply&)> done);

    // As last known: whether the store answers, and why not.
    bool reachable() const { return m_reachable; }
    QString error() const { return m_error; }
    // Every station known, by "host\tport".
    const QHash<QString, QJsonObject>& stations() const { return m_stations; }
    // Whether the store has accounts (and so reviews), as last read.
    bool hasAccounts() const { return m_hasAccounts; }

signals:
    void reachabilityChanged(bool reachable, const QString& error);
    // One station changed (the whole station as JSON, see stationJson()).
    void stationChanged(const QJsonObject& station);
    // The stations were read again as a whole.
    void stationsReloaded();
    // Runs or events were added to the chain.
    void resultsChanged(qint64 newestSeq);

private:
    QThread m_thread;
    LabStoreWorker* m_worker = nullptr;
    QTimer m_watchdog;
    // Taken to answer until the first attempt says otherwise, so that a page
    // opened as the server starts shows no outage that is not there.
    bool m_reachable = true;
    QString m_error;
    bool m_hasAccounts = false;
    QHash<QString, QJsonObject> m_stations;
};

// The key of a station: its host and port, with a TAB between.
QString stationKey(const QString& host, const QString& port);

// A station as the lab's JSON shows it, with each unit's latest run from
// `latestRuns` (by "host\tport\tunit").
QJsonObject stationJson(const StationLiveState& station,
                        const QHash<QString, RunRecord>& latestRuns);

// A run as the lab's JSON shows it: the fields of zelv-results export's
// JSON (and the review's, with `review`).
QJsonObject runJson(const RunRecord& run, const ReviewState* review = nullptr);
