#include "core/results/ResultsRecorder.h"

#include "core/results/KillPoint.h"
#include "core/accounts/SigningKey.h"
#include "core/results/LimsDrop.h"
#include "core/results/Outbox.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunChecks.h"
#include "core/results/StoreCallWatch.h"
#include "core/settings/StationSettings.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

Q_LOGGING_CATEGORY(lcRecorder, "zelv.recorder")

namespace {
std::optional<float> finite(float value) {
    return std::isfinite(value) ? std::optional<float>(value) : std::nullopt;
}

QString reasonText(MeasuringUnit::RunEnd how, bool fault) {
    switch (how) {
    case MeasuringUnit::RunEnd::Result:
        return RunRecord::kEndResult;
    case MeasuringUnit::RunEnd::Stopped:
        return fault ? RunRecord::kEndFault : RunRecord::kEndStopped;
    case MeasuringUnit::RunEnd::Rejected:
        return RunRecord::kEndRejected;
    case MeasuringUnit::RunEnd::LineLost:
        return RunRecord::kEndLineLost;
    }
    return RunRecord::kEndStopped;
}

} // namespace

QString programVersion() {
    return QStringLiteral(ZELV_VERSION);
}

RunRecord recordOfRun(const MeasuringUnit& unit, MeasuringUnit::RunEnd how,
                      const StationSettings& settings, bool reportWritten) {
    const UnitRecord& u = unit.record();
    RunRecord r;
    r.runId = newRunId();
    r.recordedAt = utcNowText();
    r.host = QSysInfo::machineHostName();
    r.port = QStringLiteral("COM%1").arg(portNumberFromSetting(settings.m_portSetting));
    r.unit = unit.slot() + 1;
    r.method = settings.measureMethod;
    const bool sample = u.m_mode != 0;
    r.mode = sample ? QStringLiteral("sample") : QStringLiteral("blank");
    r.tube = QStringLiteral("%1").arg(u.m_tubeNo, 3, 10, QLatin1Char('0'));
    if (sample) {
        r.sample = QStringLiteral("%1").arg(u.m_sampleNo, 8, 10, QLatin1Char('0'));
        r.weight = finite(u.m_sampleWeight);
        r.blankTime = finite(u.m_blankTime);
    }
    const auto& warmups = unit.warmupTimes();
    r.warmups.assign(warmups.begin(), warmups.begin() + std::min<std::ptrdiff_t>(
                                                            warmups.size(), RunRecord::kMaxTimes));
    r.endReason = reasonText(how, unit.isFault());
    if (how == MeasuringUnit::RunEnd::Result) {
        for (int i = 0; i < std::min(u.m_timeCount, RunRecord::kMaxTimes); ++i)
            r.times.push_back(u.m_time[i]);
        r.average = finite(u.m_avgTime);
        if (sample) {
            r.relativeViscosity = finite(relativeViscosity(u));
            r.result = finite(u.m_result);
            if (settings.measureMethod == kMethodPvc) {
                r.kValue = finite(u.m_kValue);
                r.polymerisation = finite(u.m_polyDegree);
            }
        }
        if (reportWritten)
            r.reportFile = QFileInfo(reportFileName(u)).absoluteFilePath();
        r.reportMinute = reportTimeText(u.m_resultTime);
    } else {
        const auto& timed = unit.timedTimes();
        r.times.assign(timed.begin(), timed.begin() + std::min<std::ptrdiff_t>(
                                                          timed.size(), RunRecord::kMaxTimes));
    }
    r.programVersion = programVersion();
    r.operatorName = operatorLoginName();
    if (how == MeasuringUnit::RunEnd::Result)
        r.checks = checkRun(r, settings.checkLimits, settings.blankMeasured(unit.tubeText()),
                            QDateTime::currentDateTimeUtc());
    // A store keeps flow times up to the first that is missing, and a time
    // that is not a number (a damaged frame's) it cannot keep at all: the
    // record ends its lists there too, so it reads back as it was written
    // and its hash holds. The checks above saw the whole list.
    for (std::vector<float>* list : {&r.warmups, &r.times})
        list->erase(
            std::find_if(list->begin(), list->end(), [](float t) { return !std::isfinite(t); }),
            list->end());
    return r;
}

void announceFailedChecks(MeasuringUnit& unit, const RunRecord& run) {
    for (const RunCheck& check : run.checks)
        if (!check.ok)
            unit.appendAlert(checkFailureLine(check));
}

QString WitnessCheck::problem() const {
    if (position < 0)
        return QStringLiteral(
                   "the results store %1 no longer holds the newest row this machine saw "
                   "there (row %2, hash %3): its history was wiped or replaced")
            .arg(store)
            .arg(seen.rows)
            .arg(seen.hash);
    if (rows < seen.rows)
        return QStringLiteral("the results store %1 holds %2 rows, but this machine saw %3 there: "
                              "rows were removed")
            .arg(store)
            .arg(rows)
            .arg(seen.rows);
    return {};
}

// The delivery thread: the store, the retries and the witness.
class RecorderWorker : public QObject {
    Q_OBJECT
public:
    RecorderWorker(const QString& storeUrl, const QString& outboxPath, bool dropFolderSet)
        : m_storeUrl(storeUrl), m_outboxPath(outboxPath), m_dropFolderSet(dropFolderSet) {}

    void start() {
        m_outbox = std::make_unique<Outbox>(m_outboxPath);
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        m_retry->setInterval(ResultsRecorder::kRetryMs);
        connect(m_retry, &QTimer::timeout, this, &RecorderWorker::deliver);
        deliver();
    }

    void stop() {
        m_retry->stop();
        closeStore();
        m_outbox.reset();
    }

    // Any thread: no new store call starts from now on.
    void requestStop() { m_stopping = true; }
    // Any thread: the store calls under way, for the recorder's watchdog.
    StoreCallWatch& calls() { return m_calls; }

    // Any thread: where the stations' keys are. A delivery that has not
    // begun yet checks with these; the runs held for a key unknown before
    // are looked at again.
    void useKeys(const std::shared_ptr<StationKeys>& keys) {
        {
            const std::lock_guard lock(m_keysMutex);
            m_keys = keys;
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_outbox)
                    return;
                m_outbox->releaseHeld();
                deliver();
            },
            Qt::QueuedConnection);
    }

    // A run the outbox could not take: kept here until the store takes it.
    void take(const RunRecord& run) {
        m_unboxed.push_back(run);
        deliver();
    }

    // Events the outbox could not take: kept here until the store takes them.
    void takeEvents(const std::vector<ChainEvent>& events) {
        m_unboxedEvents.insert(m_unboxedEvents.end(), events.begin(), events.end());
        deliver();
    }

    // The newest state of its station; written once the runs waiting now are
    // delivered (see publishStates).
    void takeState(const StationLiveState& state) {
        m_states[state.host + QLatin1Char('\t') + state.port] = state;
        // The states given meanwhile are taken in first: one write, the newest.
        if (!m_publishQueued) {
            m_publishQueued = true;
            QMetaObject::invokeMethod(this, &RecorderWorker::publishStates, Qt::QueuedConnection);
        }
    }

    // Any thread: whether runs delivered from now on join the LIMS queue.
    void setDropFolder(const QString& folder) { m_dropFolderSet = !folder.isEmpty(); }
    // Any thread: whether a run's LIMS file waits for its approval.
    void setLimsAfterApproval(bool on) { m_limsAfterApproval = on; }

    // deliver(), then says that the attempt `token` has ended.
    void deliverFor(quint64 token) {
        deliver();
        emit attemptedFor(token);
    }

    // Delivers what waits, oldest first, until the store fails.
    void deliver() {
        if (m_stopping || !m_outbox)
            return;
        if (!ensureStore()) {
            retryLater();
            return;
        }
        bool added = false;
        bool failed = false;
        while (!failed && !m_stopping && !m_unboxed.empty()) {
            failed = !deliverOne(m_unboxed.front(), false, added);
            if (!failed)
                m_unboxed.pop_front();
        }
        while (!failed && !m_stopping) {
            QString error;
            const std::optional<RunRecord> next = m_outbox->oldest(&error);
            if (!next)
                break;
            failed = !deliverOne(*next, true, added);
        }
        // Events after the runs: a signature names a run already there.
        while (!failed && !m_stopping && !m_unboxedEvents.empty()) {
            failed = !deliverEvent(m_unboxedEvents.front(), false, added);
            if (!failed)
                m_unboxedEvents.pop_front();
        }
        while (!failed && !m_stopping) {
            QString error;
            const std::optional<ChainEvent> next = m_outbox->oldestEvent(&error);
            if (!next)
                break;
            failed = !deliverEvent(*next, true, added);
        }
        if (added && !m_historyBroken && m_store)
            rememberHead();
        if (failed) {
            retryLater();
        } else {
            attemptEnded();
            publishStates();
        }
    }

    // Writes the states that wait. A store known to be down is left alone
    // until the retry of the runs finds it back: the states only grow stale.
    // A run waiting in memory goes first (its delivery publishes them after).
    void publishStates() {
        m_publishQueued = false;
        if (m_stopping || !m_outbox || m_states.empty() || m_outage || !m_unboxed.empty())
            return;
        if (!ensureStore()) {
            retryLater();
            return;
        }
        while (!m_states.empty() && !m_stopping) {
            QString error;
            bool written = false;
            {
                const StoreCallWatch::Call call(m_calls);
                written = m_store->publishState(m_states.begin()->second, &error);
            }
            if (!written) {
                qCWarning(lcRecorder, "The station's state could not be published: %s",
                          qPrintable(error));
                storeFailed(error);
                retryLater();
                return;
            }
            m_states.erase(m_states.begin());
        }
    }

signals:
    void waitingChanged(int count);
    void storeUnavailable(const QString& reason);
    void storeAvailable();
    void delivered(const RunRecord& run);
    void eventDelivered(const ChainEvent& event);
    void eventRefused(const ChainEvent& event, const QString& reason);
    void eventsAttempted(int unboxed);
    void outboxFailed(const QString& reason);
    void queuedForLims();
    void historyBroken(const WitnessCheck& check);
    void trustRootSeen(const QString& fingerprint);
    void runHeld(const RunRecord& run, const QString& reason);
    // The attempt `token` to deliver what waits has ended.
    void attemptedFor(quint64 token);

private:
    void retryLater() {
        if (!m_stopping)
            m_retry->start();
        attemptEnded();
    }

    void attemptEnded() { countWaiting(); }

    bool ensureStore() {
        if (m_store && m_store->isOpen())
            return true;
        closeStore();
        QString error;
        const std::optional<StoreLocation> location = StoreLocation::parse(m_storeUrl, &error);
        if (!location) {
            outage(error);
            return false;
        }
        auto store = std::make_unique<ResultsStore>();
        store->setStatementTimeout(ResultsRecorder::kStatementTimeoutMs);
        bool opened = false;
        {
            const StoreCallWatch::Call call(m_calls);
            opened = store->open(*location, &error);
        }
        if (!opened) {
            outage(error);
            return false;
        }
        // Runs are reviewed once the store has accounts: their LIMS files
        // then say how far, and may wait for the approval.
        qint64 accounts = -1;
        {
            const StoreCallWatch::Call call(m_calls);
            accounts = store->accountCount(&error);
        }
        if (accounts < 0) {
            outage(error);
            return false;
        }
        m_reviewed = accounts > 0;
        m_store = std::move(store);
        m_calls.setSocket(m_store->socketDescriptor());
        if (m_outage) {
            m_outage = false;
            emit storeAvailable();
        }
        checkWitness();
        if (m_store)
            seeTrustRoot();
        return m_store != nullptr;
    }

    void closeStore() {
        m_calls.setSocket(-1);
        m_store.reset();
    }

    // A store that does not answer: the connection goes, the next attempt
    // makes a new one.
    void storeFailed(const QString& error) {
        closeStore();
        outage(error);
    }

    // Why a run read from the outbox is not delivered, or empty. The
    // outbox is a file anyone with access to the folder may change: only
    // a run as one of this user's stations signed it goes on.
    QString heldBecause(const RunRecord& run) {
        if (const QString problem = stationSignatureProblem(run); !problem.isEmpty())
            return problem;
        std::shared_ptr<StationKeys> keys;
        {
            const std::lock_guard lock(m_keysMutex);
            keys = m_keys;
        }
        if (!keys || !keys->isOwnKey(run.port, run.stationKey))
            return QStringLiteral("it is signed by a key that is not this user's station %1 key "
                                  "(%2)")
                .arg(run.port, keyFingerprint(run.stationKey));
        return {};
    }

    bool deliverOne(const RunRecord& waiting, bool inOutbox, bool& added) {
        if (inOutbox) {
            if (const QString reason = heldBecause(waiting); !reason.isEmpty()) {
                m_outbox->hold(waiting.runId);
                // Said once, though looked at again when the keys change.
                if (m_heldSaid.insert(waiting.runId).second) {
                    qCWarning(lcRecorder, "Run %s is kept in the outbox, not delivered: %s",
                              qPrintable(waiting.runId), qPrintable(reason));
                    emit runHeld(waiting, reason);
                }
                return true;
            }
        }
        RunRecord run = waiting;
        QString error;
        ResultsStore::Append result = ResultsStore::Append::Failed;
        std::optional<RunRecord> stored;
        {
            const StoreCallWatch::Call call(m_calls);
            result = m_store->append(run, &error);
            // A run already there (its delivery was cut off between the
            // store's commit and the outbox's removal) goes to the LIMS
            // queue as the store has it.
            if (result == ResultsStore::Append::AlreadyThere)
                stored = m_store->find(run.runId, &error);
        }
        if (result == ResultsStore::Append::Failed ||
            (result == ResultsStore::Append::AlreadyThere && !stored)) {
            storeFailed(error);
            return false;
        }
        if (result == ResultsStore::Append::Added)
            stored = run;
        const bool forLims = m_dropFolderSet && stored->endReason == RunRecord::kEndResult &&
                             !(m_reviewed && m_limsAfterApproval);
        const std::optional<ReviewState> review =
            m_reviewed ? std::optional<ReviewState>(ReviewState()) : std::nullopt;
        // The run leaves the outbox and joins the LIMS queue in one step. An
        // outbox that cannot be written now keeps the run, and it is tried
        // again later (the store takes it once).
        if ((inOutbox || forLims) && !m_outbox->delivered(*stored, forLims, &error, review)) {
            emit outboxFailed(error);
            return false;
        }
        if (forLims)
            emit queuedForLims();
        if (result == ResultsStore::Append::Added) {
            added = true;
            emit delivered(*stored);
        }
        return true;
    }

    bool deliverEvent(const ChainEvent& waiting, bool inOutbox, bool& added) {
        ChainEvent event = waiting;
        QString error;
        ResultsStore::Append result = ResultsStore::Append::Failed;
        std::optional<RunRecord> approved;
        ReviewState review;
        const bool approval = event.action == ChainEvent::kSignature &&
                              event.meaning == meaningName(Meaning::Approved);
        const bool forLims = approval && m_reviewed && m_limsAfterApproval && m_dropFolderSet;
        {
            const StoreCallWatch::Call call(m_calls);
            result = m_store->appendEvent(event, &error);
            // An approval sends the run to the LIMS folder, as approved -
            // unless a later signature has changed its state meanwhile.
            if (forLims && (result == ResultsStore::Append::Added ||
                            result == ResultsStore::Append::AlreadyThere)) {
                QHash<QString, ReviewState> states;
                approved = m_store->find(event.runId, &error);
                if (!approved || !m_store->reviewStates({event.runId}, states, &error))
                    result = ResultsStore::Append::Failed;
                review = states.value(event.runId);
            }
        }
        if (result == ResultsStore::Append::Failed) {
            storeFailed(error);
            return false;
        }
        const bool refused = result == ResultsStore::Append::Refused;
        const bool queue = approved && !refused && review.state == meaningName(Meaning::Approved);
        if (inOutbox && !m_outbox->eventDelivered(event.eventId, queue ? &*approved : nullptr,
                                                  review, &error)) {
            emit outboxFailed(error);
            return false;
        }
        if (refused) {
            qCWarning(lcRecorder, "The store refused the event %s: %s", qPrintable(event.eventId),
                      qPrintable(error));
            emit eventRefused(event, error);
            return true;
        }
        if (queue)
            emit queuedForLims();
        if (result == ResultsStore::Append::Added) {
            added = true;
            emit eventDelivered(event);
        }
        return true;
    }

    // Compares the store with what this machine saw of it before.
    void checkWitness() {
        QString error;
        const std::optional<ChainPoint> seen = m_outbox->witnessed(m_store->key(), &error);
        if (!seen)
            return;
        WitnessCheck check;
        check.store = m_store->key();
        check.seen = *seen;
        std::optional<ChainPoint> now;
        {
            const StoreCallWatch::Call call(m_calls);
            check.position = m_store->positionOf(seen->hash, &error);
            now = m_store->head(&error);
        }
        if (check.position == -2 || !now) {
            storeFailed(error);
            return;
        }
        check.rows = now->rows;
        if (!check.holds()) {
            // The old point stays noted: the wiped history is reported by
            // every program, at every start, until someone looks into it.
            m_historyBroken = true;
            qCCritical(lcRecorder, "%s", qPrintable(check.problem()));
            emit historyBroken(check);
        }
    }

    // The store's trust root, for the station to compare with its profile.
    void seeTrustRoot() {
        QString error;
        std::optional<QString> root;
        {
            const StoreCallWatch::Call call(m_calls);
            root = m_store->trustRoot(&error);
        }
        if (!root) {
            storeFailed(error);
            return;
        }
        if (!root->isEmpty())
            emit trustRootSeen(keyFingerprint(*root));
    }

    void rememberHead() {
        QString error;
        std::optional<ChainPoint> head;
        {
            const StoreCallWatch::Call call(m_calls);
            head = m_store->head(&error);
        }
        if (!head) {
            storeFailed(error);
            return;
        }
        if (!m_outbox->witness(m_store->key(), *head, &error))
            qCWarning(lcRecorder, "The store's newest point could not be noted: %s",
                      qPrintable(error));
    }

    void outage(const QString& reason) {
        if (!m_outage) {
            m_outage = true;
            emit storeUnavailable(reason);
        }
    }

    void countWaiting() {
        QString error;
        const int inOutbox = m_outbox ? m_outbox->waiting(&error) : 0;
        const int count = int(m_unboxed.size()) + std::max(inOutbox, 0);
        if (count != m_waiting) {
            m_waiting = count;
            emit waitingChanged(count);
        }
        // The recorder counts the events in the outbox itself (it puts them
        // there); from here it learns that an attempt ended, and how many
        // wait in memory.
        emit eventsAttempted(int(m_unboxedEvents.size()));
    }

    const QString m_storeUrl;
    const QString m_outboxPath;
    std::unique_ptr<Outbox> m_outbox;
    std::unique_ptr<ResultsStore> m_store;
    // Runs the outbox could not take, kept until the store takes them.
    std::deque<RunRecord> m_unboxed;
    std::deque<ChainEvent> m_unboxedEvents;
    std::set<QString> m_heldSaid; // the runs runHeld named
    std::mutex m_keysMutex;
    std::shared_ptr<StationKeys> m_keys;
    // The newest live state of each station ("host<TAB>port") not written yet.
    std::map<QString, StationLiveState> m_states;
    bool m_publishQueued = false;
    QTimer* m_retry = nullptr;
    int m_waiting = -1;
    bool m_reviewed = false; // the store has accounts
    std::atomic<bool> m_limsAfterApproval{false};
    bool m_outage = false;
    bool m_historyBroken = false;
    std::atomic<bool> m_dropFolderSet{false};
    std::atomic<bool> m_stopping{false};
    StoreCallWatch m_calls;
};

ResultsRecorder::ResultsRecorder(const QString& storeUrl, const QString& outboxPath,
                                 const QString& dropFolder, QObject* parent)
    : QObject(parent), m_storeText(storeUrl), m_outboxPath(outboxPath),
      m_outbox(std::make_unique<Outbox>(outboxPath)),
      m_stationKeys(std::make_shared<StationKeys>(StationSettings().userDataFolder())) {
    qRegisterMetaType<RunRecord>();
    qRegisterMetaType<WitnessCheck>();
    qRegisterMetaType<ChainEvent>();
    // Before the threads start (see loadStoreDrivers).
    loadStoreDrivers(storeUrl);
    // Before delivery starts: those runs are then delivered with the rest.
    m_blocksFinished = finishBlocks();
    m_deliveryThread.setObjectName(QStringLiteral("results delivery"));
    m_limsThread.setObjectName(QStringLiteral("LIMS drop"));
    m_worker = new RecorderWorker(storeUrl, outboxPath, !dropFolder.isEmpty());
    m_worker->moveToThread(&m_deliveryThread);
    m_lims = new LimsDrop(outboxPath, dropFolder);
    m_lims->moveToThread(&m_limsThread);
    connect(&m_deliveryThread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(&m_limsThread, &QThread::finished, m_lims, &QObject::deleteLater);
    connect(m_worker, &RecorderWorker::waitingChanged, this, [this](int count) {
        m_waiting = count;
        emit waitingChanged(count);
    });
    connect(m_worker, &RecorderWorker::storeUnavailable, this, [this](const QString& reason) {
        m_storeDown = true;
        emit storeUnavailable(reason);
    });
    connect(m_worker, &RecorderWorker::storeAvailable, this, [this] {
        m_storeDown = false;
        emit storeAvailable();
    });
    connect(m_worker, &RecorderWorker::delivered, this, &ResultsRecorder::delivered);
    connect(m_worker, &RecorderWorker::eventDelivered, this, &ResultsRecorder::eventDelivered);
    connect(m_worker, &RecorderWorker::eventRefused, this, &ResultsRecorder::eventRefused);
    connect(m_worker, &RecorderWorker::eventsAttempted, this, &ResultsRecorder::countEvents);
    connect(m_worker, &RecorderWorker::outboxFailed, this, &ResultsRecorder::outboxFailed);
    connect(m_worker, &RecorderWorker::historyBroken, this, &ResultsRecorder::historyBroken);
    connect(m_worker, &RecorderWorker::trustRootSeen, this, &ResultsRecorder::trustRootSeen);
    connect(m_worker, &RecorderWorker::runHeld, this, &ResultsRecorder::runHeld);
    m_worker->useKeys(m_stationKeys);
    connect(m_worker, &RecorderWorker::queuedForLims, m_lims, &LimsDrop::drain);
    connect(m_lims, &LimsDrop::waitingChanged, this, [this](int count) {
        m_waitingForLims = count;
        emit waitingForLimsChanged(count);
    });
    connect(m_lims, &LimsDrop::failed, this, &ResultsRecorder::dropFailed);
    m_deliveryThread.start();
    m_limsThread.start();
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::start, Qt::QueuedConnection);
    QMetaObject::invokeMethod(m_lims, &LimsDrop::drain, Qt::QueuedConnection);

    // A store call past its limit is waiting on a server that will not
    // answer: its connection is cut, and the delivery tries again later.
    m_watchdog.setInterval(1000);
    connect(&m_watchdog, &QTimer::timeout, this, [this] {
        if (m_worker->calls().cutIfOverdue(kStoreCallLimitMs))
            qCWarning(lcRecorder,
                      "A results store call has waited more than %d ms; its connection "
                      "(socket %lld) is cut",
                      kStoreCallLimitMs, static_cast<long long>(m_worker->calls().socket()));
    });
    m_watchdog.start();
}

ResultsRecorder::~ResultsRecorder() {
    m_watchdog.stop();
    m_worker->requestStop();
    QMetaObject::invokeMethod(m_worker, &RecorderWorker::stop, Qt::QueuedConnection);
    m_deliveryThread.quit();
    if (!m_deliveryThread.wait(kStopGraceMs)) {
        m_worker->calls().cut();
        m_deliveryThread.wait();
    }
    m_limsThread.quit();
    m_limsThread.wait();
}

void ResultsRecorder::setStationKeyFolder(const QString& folder) {
    if (folder == m_stationKeys->folder())
        return;
    m_stationKeys = std::make_shared<StationKeys>(folder);
    m_worker->useKeys(m_stationKeys);
}

void ResultsRecorder::signAsStation(RunRecord& run) {
    QString error;
    if (m_stationKeys->sign(run, &error)) {
        m_stationKeyFailed = false;
        return;
    }
    qCWarning(lcRecorder, "Run %s is recorded unsigned: %s", qPrintable(run.runId),
              qPrintable(error));
    if (!m_stationKeyFailed) {
        m_stationKeyFailed = true;
        emit stationKeyFailed(error);
    }
}

void ResultsRecorder::record(const RunRecord& given) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, given] { record(given); }, Qt::QueuedConnection);
        return;
    }
    RunRecord run = given;
    signAsStation(run);
    QString error;
    if (m_outbox->put(run, &error)) {
        m_outboxFailed = false;
        QMetaObject::invokeMethod(m_worker, &RecorderWorker::deliver, Qt::QueuedConnection);
        return;
    }
    if (!m_outboxFailed) {
        m_outboxFailed = true;
        emit outboxFailed(error);
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, run] { worker->take(run); }, Qt::QueuedConnection);
}

ReportWriteResult ResultsRecorder::writeReportOf(const RunRecord& given, const QString& path,
                                                 const QByteArray& block,
                                                 std::optional<RunRecord>& boxed) {
    boxed.reset();
    if (QThread::currentThread() != thread())
        return appendReport(path, block);
    RunRecord run = given;
    signAsStation(run);
    QString error;
    bool put = false;
    const ReportWriteResult result = appendReport(path, block, [&] {
        put = m_outbox->putBeforeBlock(run, run.reportFile, block, &error);
        killPoint("block-pending");
        return true;
    });
    if (result == ReportWriteResult::Written)
        killPoint("block-written");
    if (!put) {
        if (!error.isEmpty())
            qCWarning(lcRecorder, "The outbox did not take the run before its block: %s",
                      qPrintable(error));
        return result;
    }
    RunRecord settled = run;
    const bool written = result == ReportWriteResult::Written;
    if (!written) {
        settled.reportFile.clear();
        signAsStation(settled);
    }
    if (m_outbox->blockSettled(run.runId, written ? nullptr : &settled, &error)) {
        m_outboxFailed = false;
        QMetaObject::invokeMethod(m_worker, &RecorderWorker::deliver, Qt::QueuedConnection);
    } else {
        // The run stays in the outbox, its block unsettled, and the next
        // recorder here finishes it; meanwhile it is delivered from memory
        // (the store takes it once).
        if (!m_outboxFailed) {
            m_outboxFailed = true;
            emit outboxFailed(error);
        }
        QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, settled] { worker->take(settled); },
            Qt::QueuedConnection);
    }
    killPoint("block-settled");
    boxed = settled;
    return result;
}

int ResultsRecorder::finishBlocks() {
    QString error;
    const std::optional<std::vector<Outbox::PendingBlock>> pending =
        m_outbox->pendingBlocks(&error);
    if (!pending) {
        qCWarning(lcRecorder, "The outbox could not be read for unwritten report blocks: %s",
                  qPrintable(error));
        return 0;
    }
    int appended = 0;
    for (const Outbox::PendingBlock& p : *pending) {
        // Decided under the file's lock: a program still writing that block
        // holds it until the block is whole, and settles the run itself.
        enum { Unsure, SettledElsewhere, Mine } state = Unsure;
        const ReportWriteResult result = appendReport(p.reportPath, p.block, [&] {
            const std::optional<bool> still = m_outbox->blockPending(p.runId, &error);
            state = !still ? Unsure : *still ? Mine : SettledElsewhere;
            return state == Mine && !reportEndHolds(p.reportPath, p.block);
        });
        if (state == SettledElsewhere)
            continue;
        const bool inFile =
            result == ReportWriteResult::Written || result == ReportWriteResult::Skipped;
        if (state == Unsure && inFile) {
            qCWarning(lcRecorder, "The outbox could not say whether run %s is settled: %s",
                      qPrintable(p.runId), qPrintable(error));
            continue;
        }
        if (result == ReportWriteResult::Written) {
            ++appended;
            qCWarning(lcRecorder,
                      "The report block of run %s, cut off by the end of its program, "
                      "was appended to %s",
                      qPrintable(p.runId), qPrintable(p.reportPath));
        }
        std::optional<RunRecord> unwritten;
        if (!inFile) {
            // The file cannot take it (gone with its folder, say): the run
            // is delivered naming no report, as when a station fails to
            // write one.
            if (!p.run)
                continue;
            unwritten = *p.run;
            unwritten->reportFile.clear();
            // Signed again only as it was signed here: a run changed in the
            // outbox stays as it is, and is held.
            if (stationSignatureProblem(*p.run).isEmpty() &&
                m_stationKeys->isOwnKey(p.run->port, p.run->stationKey))
                signAsStation(*unwritten);
            qCWarning(lcRecorder, "The report block of run %s could not be appended to %s",
                      qPrintable(p.runId), qPrintable(p.reportPath));
        }
        if (!m_outbox->blockSettled(p.runId, unwritten ? &*unwritten : nullptr, &error))
            qCWarning(lcRecorder, "The outbox could not settle run %s: %s", qPrintable(p.runId),
                      qPrintable(error));
    }
    return appended;
}

void ResultsRecorder::publishState(const StationLiveState& state) {
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, state] { worker->takeState(state); }, Qt::QueuedConnection);
}

void ResultsRecorder::recordEvents(const std::vector<ChainEvent>& events) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, events] { recordEvents(events); }, Qt::QueuedConnection);
        return;
    }
    if (events.empty())
        return;
    QString error;
    if (m_outbox->putEvents(events, &error)) {
        m_outboxFailed = false;
        countEvents(m_unboxedEvents);
        QMetaObject::invokeMethod(m_worker, &RecorderWorker::deliver, Qt::QueuedConnection);
        return;
    }
    m_unboxedEvents += int(events.size());
    countEvents(m_unboxedEvents);
    if (!m_outboxFailed) {
        m_outboxFailed = true;
        emit outboxFailed(error);
    }
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, events] { worker->takeEvents(events); },
        Qt::QueuedConnection);
}

void ResultsRecorder::countEvents(int unboxed) {
    m_unboxedEvents = unboxed;
    QString error;
    const int count = std::max(m_outbox->waitingEvents(&error), 0) + unboxed;
    if (count != m_waitingEvents.load()) {
        m_waitingEvents = count;
        emit eventsWaitingChanged(count);
    }
}

void ResultsRecorder::setLimsAfterApproval(bool on) {
    m_worker->setLimsAfterApproval(on);
}

void ResultsRecorder::setDropFolder(const QString& folder) {
    m_worker->setDropFolder(folder);
    QMetaObject::invokeMethod(
        m_lims, [lims = m_lims, folder] { lims->setFolder(folder); }, Qt::QueuedConnection);
}

bool ResultsRecorder::flush(int timeoutMs) {
    // Only the attempts asked for here count: one already under way may
    // have begun before the last run was put in the outbox.
    static std::atomic<quint64> lastToken{0};
    const quint64 token = ++lastToken;
    // A store known to be down is not waited for: its runs are in the
    // outbox, and the next attempt may take the whole connect timeout.
    QCoreApplication::sendPostedEvents(this);
    if (m_storeDown) {
        QString error;
        m_waiting = std::max(m_outbox->waiting(&error), 0);
        return false;
    }
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    bool tried = false;
    connect(m_worker, &RecorderWorker::attemptedFor, &loop, [this, token](quint64 ended) {
        if (ended == token)
            QMetaObject::invokeMethod(
                m_lims, [lims = m_lims, token] { lims->drainFor(token); }, Qt::QueuedConnection);
    });
    connect(m_lims, &LimsDrop::drainedFor, &loop, [&loop, &tried, token](quint64 ended) {
        if (ended != token)
            return;
        tried = true;
        loop.quit();
    });
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, token] { worker->deliverFor(token); }, Qt::QueuedConnection);
    loop.exec();
    QCoreApplication::sendPostedEvents(this);
    // Counts from before an attempt that has not ended say nothing.
    return tried && m_waiting.load() == 0 && m_waitingForLims.load() == 0;
}

void ResultsRecorder::watch(MeasuringUnit* unit, const StationSettings& settings) {
    setStationKeyFolder(settings.userDataFolder());
    // A report that could not be written is not named in the record.
    auto reportFailed = std::make_shared<bool>(false);
    // The person signed in when the run started.
    auto startedBy = std::make_shared<QString>();
    connect(unit, &MeasuringUnit::runStarted, this, [this, reportFailed, startedBy] {
        *reportFailed = false;
        *startedBy = m_operatorProvider ? m_operatorProvider() : QString();
    });
    connect(unit, &MeasuringUnit::reportFailed, this, [reportFailed] { *reportFailed = true; });
    // The result's run, in the outbox from just before its block.
    auto boxed = std::make_shared<std::optional<RunRecord>>();
    unit->setReportWriter(
        [this, unit, &settings, startedBy, boxed](const QString& path, const QByteArray& block) {
            RunRecord run = recordOfRun(*unit, MeasuringUnit::RunEnd::Result, settings, true);
            if (!startedBy->isEmpty())
                run.operatorName = *startedBy;
            return writeReportOf(run, path, block, *boxed);
        });
    connect(unit, &MeasuringUnit::runEnded, this,
            [this, unit, &settings, reportFailed, startedBy, boxed](MeasuringUnit::RunEnd how) {
                if (how == MeasuringUnit::RunEnd::Result && *boxed) {
                    const RunRecord run = std::exchange(*boxed, std::nullopt).value();
                    announceFailedChecks(*unit, run);
                    emit recorded(unit, run);
                    return;
                }
                boxed->reset();
                RunRecord run = recordOfRun(*unit, how, settings, !*reportFailed);
                if (!startedBy->isEmpty())
                    run.operatorName = *startedBy;
                announceFailedChecks(*unit, run);
                record(run);
                emit recorded(unit, run);
            });
}

#include "ResultsRecorder.moc"
