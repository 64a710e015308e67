// Records every run that ends, without ever being in the way of a run.
//
// A finished run goes into the outbox (Outbox: a small SQLite file beside
// the reports, committed to the disk) at once, on the caller's thread: a
// result's run under its report file's lock just before its block, any
// other run as it ends. Nothing on that path waits for the results store,
// and a kill at any instant leaves every block with its run in the outbox
// or the store; the next recorder in the folder finishes a block a kill
// cut off (finishBlocks). Delivery to the store is a loop of its own on the
// recorder's delivery thread: oldest first, once by run id, with connect
// and statement timeouts; when the store cannot be reached (server down or
// hung, network gone, disk full) the runs wait in the outbox and the
// recorder tries again every few seconds; whichever program records next in
// that folder delivers them too. A store call that outlives its limit (a
// frozen server answers nothing, not even its own statement timeout) has
// its connection cut from here.
//
// Each run with a result that reaches the store joins the LIMS queue when a
// drop folder is set (LimsDrop, on a thread of its own). After each delivery
// the recorder notes the store's newest chain point in the outbox (its
// witness); when it connects, a store whose chain no longer holds that
// point, or holds fewer rows, is reported (historyBroken).
//
// Every run is signed by its station's key (StationKeys) before it enters
// the outbox. Before delivering a run from the outbox the recorder checks
// that signature, and that the key is one of this user's stations: a run
// changed in the outbox, or put there by anyone else, is not delivered; it
// stays in the outbox for inspection (runHeld).
//
// watch() connects a measuring unit, so the station and zelv-run record the
// same rows from the same code.
#pragma once

#include "core/results/LiveState.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunRecord.h"
#include "core/results/StationKeys.h"
#include "core/unit/MeasuringUnit.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class StationSettings;
class RecorderWorker;
class LimsDrop;
class Outbox;

// The profile key of the LIMS drop folder.
inline const QString kLimsFolderKey = QStringLiteral("Results/LimsFolder");
// The profile key that holds a run's LIMS file back until it is approved.
inline const QString kLimsAfterApprovalKey = QStringLiteral("Results/LimsAfterApproval");

// The outbox file's name, beside the reports.
inline const QString kOutboxFile = QStringLiteral("zelv-results-outbox.sqlite");

// What a store holds against what this machine saw of it before.
struct WitnessCheck {
    QString store;        // the store's key
    ChainPoint seen;      // the newest point seen here before
    qint64 position = -1; // where the chain holds that point now, -1: nowhere
    qint64 rows = 0;      // the rows the store holds now

    bool holds() const { return position >= 0 && rows >= seen.rows; }
    // What is wrong, in English for the terminal programs; empty when it holds.
    QString problem() const;
};
Q_DECLARE_METATYPE(WitnessCheck)

class ResultsRecorder : public QObject {
    Q_OBJECT
public:
    // Connect and statement limits of a PostgreSQL store, and the longest a
    // single store call may take before its connection is cut.
    static constexpr int kStatementTimeoutMs = 5000;
    static constexpr int kStoreCallLimitMs = 10000;
    static constexpr int kRetryMs = 5000;
    static constexpr int kStopGraceMs = 1000;

    // `storeUrl` as StoreLocation::parse() takes it; `outboxPath` the outbox
    // file; `dropFolder` the LIMS drop folder, or empty. Leftovers in the
    // outbox are delivered at once (and get their LIMS files).
    ResultsRecorder(const QString& storeUrl, const QString& outboxPath,
                    const QString& dropFolder = QString(), QObject* parent = nullptr);
    // Lets a delivery under way finish for a moment (kStopGraceMs), then cuts
    // its connection: what is not delivered waits in the outbox.
    ~ResultsRecorder() override;

    // Puts a finished run in the outbox now and has it delivered. Called on
    // the recorder's own thread (from another, the run is queued to it).
    void record(const RunRecord& run);
    // Records every run of `unit` that ends, as the unit's settings name it.
    // A result's run is put in the outbox under its report file's lock just
    // before its block is appended (see writeReportOf), so no instant lies
    // between the block and its record.
    void watch(MeasuringUnit* unit, const StationSettings& settings);
    // Appends a result's report block for `run` (which names the file) with
    // the run kept in the outbox first and released for delivery once the
    // block is written; a block that could not be written is not named in
    // the run. `boxed` is the run as recorded, or none when the outbox could
    // not take it (the caller then records it with record()).
    ReportWriteResult writeReportOf(const RunRecord& run, const QString& path,
                                    const QByteArray& block, std::optional<RunRecord>& boxed);
    // The report blocks this recorder appended when it started, for runs
    // whose program ended between putting them in the outbox and writing
    // their blocks.
    int blocksFinished() const { return m_blocksFinished; }
    // Where the stations' keys are kept: the user data folder of `settings`
    // (the default profile's until this is called, or watch() names one).
    void setStationKeyFolder(const QString& folder);
    const StationKeys& stationKeys() const { return *m_stationKeys; }
    // Who is signed in, asked as each watched run starts: the run is theirs,
    // whoever is signed in when it ends. Empty (or no provider): nobody, and
    // the run carries the computer's login name.
    void setOperatorProvider(std::function<QString()> provider) {
        m_operatorProvider = std::move(provider);
    }

    // Has the station's live state written to the store on the delivery
    // thread, after any run waiting there; any thread. Only the newest state
    // of each station waits; while the store is known to be down none is
    // written (readers see the state grow stale) until it is back.
    void publishState(const StationLiveState& state);

    // Puts events (signatures, setting changes) in the outbox now and has
    // them delivered after the runs, in order, each once. Called on the
    // recorder's own thread (from another, they are queued to it).
    void recordEvents(const std::vector<ChainEvent>& events);
    // The events waiting for the store, as last counted.
    int waitingEvents() const { return m_waitingEvents.load(); }
    // Where the store has accounts: a run's LIMS file is written when it is
    // approved, not when it is measured (the profile's kLimsAfterApprovalKey).
    void setLimsAfterApproval(bool on);

    // Another LIMS drop folder (see LimsDrop); runs recorded from now on
    // go there, and so do those still waiting for their file. Empty: none.
    void setDropFolder(const QString& folder);

    // Has what waits delivered, and the LIMS files written, and waits until
    // that attempt has ended or `timeoutMs` has passed; true when nothing
    // waits any more, for the store or for the LIMS folder. A store that is
    // known to be down is not waited for.
    bool flush(int timeoutMs = 5000);
    // The runs waiting for the store, as last counted.
    int waiting() const { return m_waiting.load(); }
    // The runs whose LIMS file is not yet written, as last counted.
    int waitingForLims() const { return m_waitingForLims.load(); }
    QString storeText() const { return m_storeText; }
    QString outboxPath() const { return m_outboxPath; }

signals:
    // A watched unit's run ended and is recorded as `run` (its checks
    // announced); said before the unit's later handlers of runEnded run.
    void recorded(const MeasuringUnit* unit, const RunRecord& run);
    // The number of runs waiting for the store changed.
    void waitingChanged(int count);
    // The store cannot be reached; once per outage.
    void storeUnavailable(const QString& reason);
    // The store is reachable again after an outage.
    void storeAvailable();
    // A run is in the store (with its hashes).
    void delivered(const RunRecord& run);
    // An event is in the store (with its hashes).
    void eventDelivered(const ChainEvent& event);
    // The store will not take the event (a signature on the signer's own
    // run, or on a run it does not hold); it has left the outbox.
    void eventRefused(const ChainEvent& event, const QString& reason);
    // The number of events waiting for the store changed.
    void eventsWaitingChanged(int count);
    // The outbox itself cannot be written: the run is kept in memory until
    // the store takes it, and lost if the program ends first.
    void outboxFailed(const QString& reason);
    // The number of runs waiting for their LIMS file changed.
    void waitingForLimsChanged(int count);
    // A LIMS file could not be written (once until one succeeds again); the
    // run waits in the LIMS queue and is tried again every 30 seconds.
    void dropFailed(const QString& reason);
    // The store no longer holds what this machine saw of it.
    void historyBroken(const WitnessCheck& check);
    // A run in the outbox is not delivered: its station signature is missing
    // or does not hold, or its key is none of this user's stations'. It
    // stays in the outbox; said once for each run while this recorder runs.
    void runHeld(const RunRecord& run, const QString& reason);
    // The station's key can neither be read nor made: runs are recorded
    // unsigned, and held in the outbox. Once until a run is signed again.
    void stationKeyFailed(const QString& reason);
    // The store's trust root (keyFingerprint() of its first admin's key), at
    // each connection to a store that has one; checkTrustRoot() compares it
    // with the station's profile.
    void trustRootSeen(const QString& fingerprint);

private:
    void watchStoreCalls();
    // Signs the run with its station's key; a run that cannot be signed is
    // left unsigned (and said so once).
    void signAsStation(RunRecord& run);
    // Completes the runs of the outbox whose blocks were being written when
    // their program ended: a block not found at its file's end is appended,
    // then the run is released for delivery. Returns the blocks appended.
    int finishBlocks();
    // Counts the events that wait: those in the outbox, read here, and the
    // delivery's `unboxed` ones it keeps in memory.
    void countEvents(int unboxed);

    QString m_storeText;
    QString m_outboxPath;
    std::unique_ptr<Outbox> m_outbox;
    std::shared_ptr<StationKeys> m_stationKeys;
    bool m_stationKeyFailed = false;
    QThread m_deliveryThread;
    QThread m_limsThread;
    RecorderWorker* m_worker = nullptr;
    LimsDrop* m_lims = nullptr;
    QTimer m_watchdog;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_waitingEvents{0};
    int m_unboxedEvents = 0;
    std::atomic<int> m_waitingForLims{0};
    bool m_outboxFailed = false;
    int m_blocksFinished = 0;
    bool m_storeDown = false;
    std::function<QString()> m_operatorProvider;
};

// The record of the run `unit` just ended: its parameters, the flow times it
// got, its figures, report and validity checks for a result, and why it ended.
RunRecord recordOfRun(const MeasuringUnit& unit, MeasuringUnit::RunEnd how,
                      const StationSettings& settings, bool reportWritten);

// The unit's log gets one alert line for each check the run failed.
void announceFailedChecks(MeasuringUnit& unit, const RunRecord& run);

// This program's version, as the records name it.
QString programVersion();
