/*
 * Reads the results store on a worker thread and turns runs and station states into the lab's
 * JSON. Each poll in look() compares the chain's newest number, and where no notices come the
 * newest heartbeat, with the last ones seen, and reads runs and stations again only on a
 * difference. Results cross to LabStore as queued signals; it updates its own copies before
 * passing them on, so the getters need no lock. A store call that fails ends in storeFailed(),
 * which drops the connection, and a later poll or job opens a new one through ensureStore().
 */
#include "lab/LabStore.h"

#include "core/results/RunExport.h"
#include "core/results/StoreCallWatch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <atomic>
#include <memory>

Q_LOGGING_CATEGORY(lcLabStore, "zelv.lab.store")

namespace {
// readLatestRuns() files runs under this key and stationJson() looks them up by it, so both must
// build it here. Unit 2 of "pc1" on "COM3" becomes "pc1\tCOM3\t2".
QString unitKey(const QString& host, const QString& port, int unit) {
    return stationKey(host, port) + QLatin1Char('\t') + QString::number(unit);
}

// An absent value becomes an explicit null, so the field stays in the JSON and differs from a
// measured 0.
QJsonValue optionalNumber(const std::optional<float>& value) {
    return value ? QJsonValue(double(*value)) : QJsonValue(QJsonValue::Null);
}

// The newest runs looked at when the chain grows: more than the stations
// record between two looks.
constexpr int kNewRunsLooked = 200;
// At the start: enough to find each unit's latest run.
constexpr int kFirstRunsLooked = 5000;
} // namespace

// The worker's full reload and LabStore's handler for a single station both key by this, so a
// station that changed replaces its own entry instead of adding a second one.
QString stationKey(const QString& host, const QString& port) {
    return host + QLatin1Char('\t') + port;
}

// Writes the run with the exporter and parses that line back, so the field names are kept in one
// place. A line that does not parse as a JSON object gives an empty object.
QJsonObject runJson(const RunRecord& run, const ReviewState* review) {
    RunExporter exporter(ExportFormat::Json, ExportEncoding::Utf8, review != nullptr);
    const QByteArray line = review ? exporter.line(run, *review) : exporter.line(run);
    return QJsonDocument::fromJson(line).object();
}

QJsonObject stationJson(const StationLiveState& station,
                        const QHash<QString, RunRecord>& latestRuns) {
    QJsonArray units;
    // The array has six entries in unit order whatever the station published: a missing unit keeps
    // the defaults with its number filled in, a number outside 1 to 6 is left out, and of two
    // entries with the same number the later one wins.
    for (int number = 1; number <= 6; ++number) {
        UnitLiveState unit;
        unit.unit = number;
        for (const UnitLiveState& published : station.units)
            if (published.unit == number)
                unit = published;
        QJsonObject json{
            {QStringLiteral("unit"), unit.unit},
            {QStringLiteral("present"), unit.present},
            {QStringLiteral("running"), unit.running},
            {QStringLiteral("statusCode"),
             unit.statusCode ? QJsonValue(*unit.statusCode) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("statusText"), unit.statusText},
            {QStringLiteral("phase"), unit.phase},
            {QStringLiteral("runDone"), unit.runDone},
            {QStringLiteral("runTotal"), unit.runTotal},
            {QStringLiteral("lastFlowTime"), optionalNumber(unit.lastFlowTime)},
            {QStringLiteral("operator"), unit.operatorName},
            {QStringLiteral("changedAt"), unit.changedAt},
        };
        // Live state and results come from separate reads and meet here. A unit with no run among
        // those looked at gets a null lastResult, not an object of empty fields.
        const auto latest = latestRuns.constFind(unitKey(station.host, station.port, number));
        if (latest == latestRuns.cend()) {
            json.insert(QStringLiteral("lastResult"), QJsonValue(QJsonValue::Null));
        } else {
            const RunRecord& run = *latest;
            QJsonArray failed;
            for (const RunCheck& check : run.checks)
                if (!check.ok)
                    failed.append(check.name);
            json.insert(QStringLiteral("lastResult"),
                        QJsonObject{{QStringLiteral("run_id"), run.runId},
                                    {QStringLiteral("recorded_at"), run.recordedAt},
                                    {QStringLiteral("mode"), run.mode},
                                    {QStringLiteral("tube"), run.tube},
                                    {QStringLiteral("sample"), run.sample},
                                    {QStringLiteral("result"), optionalNumber(run.result)},
                                    {QStringLiteral("average"), optionalNumber(run.average)},
                                    {QStringLiteral("end_reason"), run.endReason},
                                    {QStringLiteral("failed_checks"), failed}});
        }
        units.append(json);
    }
    return QJsonObject{{QStringLiteral("host"), station.host},
                       {QStringLiteral("port"), station.port},
                       {QStringLiteral("program"), station.program},
                       {QStringLiteral("version"), station.version},
                       {QStringLiteral("heartbeatAt"), station.heartbeatAt},
                       {QStringLiteral("units"), units}};
}

// The thread's side: the connection, the following of the store, the jobs.
class LabStoreWorker : public QObject {
    Q_OBJECT
public:
    explicit LabStoreWorker(const QString& storeUrl) : m_storeUrl(storeUrl) {}

    // Must run on the worker's thread, since a QTimer can only be started from the thread it lives
    // in; the constructor therefore queues this call. The direct look() spares the first reading a
    // wait of one poll interval.
    void start() {
        m_poll = new QTimer(this);
        m_poll->setInterval(LabStore::kPollMs);
        connect(m_poll, &QTimer::timeout, this, &LabStoreWorker::look);
        m_poll->start();
        look();
    }

    void stop() {
        m_poll->stop();
        closeStore();
    }

    // Calls `answer` once on either path, still on the store's thread; LabStore::run() carries the
    // reply back. While the store is away, jobs get their 503 without running.
    void runJob(const LabStore::Job& job, const std::function<void(const LabReply&)>& answer) {
        if (!ensureStore()) {
            LabReply reply;
            reply.status = 503;
            reply.storeDown = true;
            answer(reply);
            return;
        }
        LabReply reply;
        {
            // The inner block ends the watched call as soon as the job returns, so the time spent
            // on answering does not count towards the limit.
            const StoreCallWatch::Call call(m_calls);
            reply = job(*m_store);
        }
        // A job reports a lost store through storeDown, with the error text as UTF-8 in the body.
        // The connection is dropped before the answer goes out, so the next job starts with a new
        // attempt to open.
        if (reply.storeDown)
            storeFailed(QString::fromUtf8(reply.body));
        answer(reply);
    }

    // Any thread: the store calls under way, for the watchdog.
    StoreCallWatch& calls() { return m_calls; }

signals:
    void reachabilityChanged(bool reachable, const QString& error);
    void stationChanged(const StationLiveState& station, const QJsonObject& json);
    void stationsReloaded(const QHash<QString, QJsonObject>& stations, bool hasAccounts);
    void resultsChanged(qint64 newestSeq);

private:
    // Returns true with m_store open, or false with the failure already passed to setReachable().
    // Polls and jobs share the one retry clock, so a burst of jobs during an outage does not turn
    // into a burst of connection attempts.
    bool ensureStore() {
        if (m_store && m_store->isOpen())
            return true;
        // Not more often than every kRetryMs while the store is away.
        if (m_sinceAttempt.isValid() && m_sinceAttempt.elapsed() < LabStore::kRetryMs)
            return false;
        // Started before the attempt and invalidated on success. With a failure at 0 ms, the poll
        // at 1000 ms returns at once and one at 2000 ms or later tries again; a connection lost
        // after a success is retried without waiting.
        m_sinceAttempt.start();
        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(m_storeUrl, &error);
        if (!location) {
            setReachable(false, error);
            return false;
        }
        auto store = std::make_unique<ResultsStore>();
        store->setStatementTimeout(LabStore::kStatementTimeoutMs);
        bool opened = false;
        {
            const StoreCallWatch::Call call(m_calls);
            opened = store->open(*location, &error);
        }
        if (!opened) {
            setReachable(false, error);
            return false;
        }
        m_store = std::move(store);
        m_calls.setSocket(m_store->socketDescriptor());
        m_sinceAttempt.invalidate();
        // What was remembered belongs to the previous connection. The -1 makes the next look()
        // count as a first one, with the long read of runs.
        m_newestSeq = -1;
        m_heartbeat.clear();
        m_latestRuns.clear();
        // PostgreSQL says when a station publishes; SQLite is looked at.
        m_notified = m_store->subscribe(
            kLiveStateChannel, [this](const QString& payload) { stationNotified(payload); },
            &error);
        setReachable(true, QString());
        return true;
    }

    // The watch gives up the descriptor before the store closes it; otherwise the watchdog could
    // cut a number the system has since given to another socket.
    void closeStore() {
        m_calls.setSocket(-1);
        m_store.reset();
    }

    void storeFailed(const QString& error) {
        closeStore();
        setReachable(false, error);
    }

    // Reports changes only: the same error on each retry is logged and emitted once, while a
    // different error text during the same outage is reported again. The first success is emitted
    // but not logged as a return.
    void setReachable(bool reachable, const QString& error) {
        if (reachable == m_reachable && (reachable || error == m_error))
            return;
        if (!reachable)
            qCWarning(lcLabStore, "The results store cannot be reached: %s", qPrintable(error));
        else if (m_everReached)
            qCInfo(lcLabStore, "The results store answers again");
        m_everReached = m_everReached || reachable;
        m_reachable = reachable;
        m_error = error;
        emit reachabilityChanged(reachable, error);
    }

    // Once a second: the chain's newest row, and on SQLite the newest heartbeat.
    void look() {
        if (!ensureStore())
            return;
        QString error;
        std::optional<qint64> seq;
        {
            const StoreCallWatch::Call call(m_calls);
            seq = m_store->newestSeq(&error);
        }
        if (!seq) {
            storeFailed(error);
            return;
        }
        bool reload = false;
        bool grew = false;
        // A step from 40 to 43 reads the newest 200 runs and later emits resultsChanged(43). A
        // step from -1 to 43 reads up to 5000 and reloads the stations, but does not announce new
        // runs.
        if (*seq != m_newestSeq) {
            const bool first = m_newestSeq < 0;
            // On failure readLatestRuns() has already closed the store and reported it, so nothing
            // below may touch m_store.
            if (!readLatestRuns(first ? kFirstRunsLooked : kNewRunsLooked))
                return;
            m_newestSeq = *seq;
            reload = true;
            grew = !first;
        }
        // Also the way taken when subscribing did not succeed, whatever the database.
        if (!m_notified) {
            std::optional<QString> heartbeat;
            {
                const StoreCallWatch::Call call(m_calls);
                heartbeat = m_store->latestHeartbeat(&error);
            }
            if (!heartbeat) {
                storeFailed(error);
                return;
            }
            if (*heartbeat != m_heartbeat) {
                m_heartbeat = *heartbeat;
                reload = true;
            }
        }
        // reloadStations() can fail and close the store, which is why m_store is tested again
        // before the new runs are announced.
        if (reload)
            reloadStations();
        // After the stations, so that whoever asks on hearing of new runs
        // finds their units' latest runs among the stations too.
        if (grew && m_store)
            emit resultsChanged(*seq);
    }

    // Runs come newest first, so the first one met for a unit is its latest and later ones are
    // passed over.
    bool readLatestRuns(int newest) {
        RunFilter filter;
        filter.newestFirst = true;
        filter.limit = newest;
        QString error;
        QHash<QString, RunRecord> seen;
        bool ok = false;
        {
            const StoreCallWatch::Call call(m_calls);
            ok = m_store->select(
                filter,
                [&seen](const RunRecord& run) {
                    const QString key = unitKey(run.host, run.port, run.unit);
                    if (!seen.contains(key))
                        seen.insert(key, run);
                    return true;
                },
                &error);
        }
        if (!ok) {
            storeFailed(error);
            return false;
        }
        // Merged, not replaced: a unit whose last run lies 900 runs back is found by the first
        // look but not among the newest 200, and must keep the entry it has.
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            m_latestRuns.insert(it.key(), it.value());
        return true;
    }

    // Sends the whole set, which replaces LabStore's, so a station no longer in the store
    // disappears. A negative account count means that the read failed.
    void reloadStations() {
        QString error;
        std::vector<StationLiveState> stations;
        qint64 accounts = 0;
        bool ok = false;
        {
            const StoreCallWatch::Call call(m_calls);
            ok = m_store->readStates(stations, &error);
            if (ok)
                accounts = m_store->accountCount(&error);
        }
        if (!ok || accounts < 0) {
            storeFailed(error);
            return;
        }
        QHash<QString, QJsonObject> all;
        for (const StationLiveState& station : stations)
            all.insert(stationKey(station.host, station.port), stationJson(station, m_latestRuns));
        emit stationsReloaded(all, accounts > 0);
    }

    // The payload is host and port split at the first TAB: "pc1\tCOM3" has it at 3, giving "pc1"
    // and "COM3". One without a TAB is ignored. Only that station is read; its units' last results
    // are those of the latest look().
    void stationNotified(const QString& payload) {
        const qsizetype tab = payload.indexOf(QLatin1Char('\t'));
        if (tab < 0 || !m_store)
            return;
        QString error;
        std::vector<StationLiveState> stations;
        bool ok = false;
        {
            const StoreCallWatch::Call call(m_calls);
            ok = m_store->readStates(stations, &error, payload.first(tab), payload.sliced(tab + 1));
        }
        if (!ok) {
            storeFailed(error);
            return;
        }
        for (const StationLiveState& station : stations)
            emit stationChanged(station, stationJson(station, m_latestRuns));
    }

    const QString m_storeUrl;
    std::unique_ptr<ResultsStore> m_store;
    QTimer* m_poll = nullptr;
    QElapsedTimer m_sinceAttempt; // since the last attempt that failed
    // -1 until the first look() over the current connection has read the runs.
    qint64 m_newestSeq = -1;
    QString m_heartbeat;
    bool m_notified = false;
    // Starts false, unlike LabStore's own flag, so the first success counts as a change and is
    // emitted.
    bool m_reachable = false;
    bool m_everReached = false;
    QString m_error;
    QHash<QString, RunRecord> m_latestRuns;
    // Used from two threads: the worker marks its calls here, and LabStore's watchdog cuts them.
    StoreCallWatch m_calls;
};

LabStore::LabStore(const QString& storeUrl, QObject* parent) : QObject(parent) {
    // Queued signals copy their arguments between threads and need these types known to the
    // meta-object system.
    qRegisterMetaType<StationLiveState>();
    qRegisterMetaType<QHash<QString, QJsonObject>>();
    loadStoreDrivers(storeUrl);
    m_thread.setObjectName(QStringLiteral("lab store"));
    // Has no parent, because Qt does not move an object with a parent to another thread. It is
    // deleted through the thread's finished signal instead.
    m_worker = new LabStoreWorker(storeUrl);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // With `this` as context these handlers run on LabStore's thread. Each stores the new state
    // before emitting, so a listener that calls the getters sees what it was just told.
    connect(m_worker, &LabStoreWorker::reachabilityChanged, this,
            [this](bool reachable, const QString& error) {
                m_reachable = reachable;
                m_error = error;
                emit reachabilityChanged(reachable, error);
            });
    connect(m_worker, &LabStoreWorker::stationChanged, this,
            [this](const StationLiveState& station, const QJsonObject& json) {
                m_stations.insert(stationKey(station.host, station.port), json);
                emit stationChanged(json);
            });
    connect(m_worker, &LabStoreWorker::stationsReloaded, this,
            [this](const QHash<QString, QJsonObject>& stations, bool hasAccounts) {
                m_stations = stations;
                m_hasAccounts = hasAccounts;
                emit stationsReloaded();
            });
    connect(m_worker, &LabStoreWorker::resultsChanged, this, &LabStore::resultsChanged);
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &LabStoreWorker::start, Qt::QueuedConnection);

    // Runs on LabStore's thread because a stuck call blocks the worker's own timers. With a check
    // each second, a call over the 10000 ms limit is cut up to about a second late.
    m_watchdog.setInterval(1000);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (m_worker->calls().cutIfOverdue(kCallLimitMs))
            qCWarning(lcLabStore,
                      "A results store call has waited more than %d ms; its connection is cut",
                      kCallLimitMs);
    });
    m_watchdog.start();
}

LabStore::~LabStore() {
    m_watchdog.stop();
    QMetaObject::invokeMethod(m_worker, &LabStoreWorker::stop, Qt::QueuedConnection);
    m_thread.quit();
    // A store call under way keeps the thread from ending. It gets one second; then its connection
    // is cut so that the call returns. The second wait has no limit, since a QThread must not be
    // destroyed while it runs.
    if (!m_thread.wait(1000)) {
        m_worker->calls().cut();
        m_thread.wait();
    }
}

// Makes two queued hops: the job to the worker, then the reply to the asker's thread. The asker is
// tested before the second hop and again on arrival, as it may be deleted while the reply is
// waiting. The job itself runs even if the asker is gone, and with a null context `done` is not
// called.
void LabStore::run(Job job, QObject* context, std::function<void(const LabReply&)> done) {
    QPointer<QObject> asker(context);
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, job = std::move(job), asker, done = std::move(done)] {
            worker->runJob(job, [asker, done](const LabReply& reply) {
                if (asker)
                    QMetaObject::invokeMethod(
                        asker.data(),
                        [asker, done, reply] {
                            if (asker)
                                done(reply);
                        },
                        Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

#include "LabStore.moc"
