// Records every run that ends, without ever being in the way of a run.
//
// A finished run is handed over on the caller's thread as a copy; everything
// else happens on the recorder's own thread. There each run is first put in
// the outbox, a small SQLite file beside the reports, and then delivered to
// the results store in the order it came, once by its run id. When the store
// cannot be reached (server down, network gone, disk full) the runs wait in
// the outbox and the recorder tries again every few seconds; whichever
// program records next in that folder delivers them too.
//
// watch() connects a measuring unit, so the station and zelv-run record the
// same rows from the same code.
#pragma once

#include "core/results/RunRecord.h"
#include "core/unit/MeasuringUnit.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

class StationSettings;
class RecorderWorker;

// The profile key of the LIMS drop folder.
inline const QString kLimsFolderKey = QStringLiteral("Results/LimsFolder");

// The outbox file's name, beside the reports.
inline const QString kOutboxFile = QStringLiteral("zelv-results-outbox.sqlite");

class ResultsRecorder : public QObject {
    Q_OBJECT
public:
    // `storeUrl` as StoreLocation::parse() takes it; `outboxPath` the outbox
    // file. Leftovers in the outbox are delivered at once.
    ResultsRecorder(const QString& storeUrl, const QString& outboxPath, QObject* parent = nullptr);
    // Waits until every run handed over is at least in the outbox.
    ~ResultsRecorder() override;

    // Hands a finished run over (any thread; a copy is queued).
    void record(const RunRecord& run);
    // Records every run of `unit` that ends, as the unit's settings name it.
    void watch(MeasuringUnit* unit, const StationSettings& settings);

    // A LIMS drop folder: every run with a result that reaches the store is
    // also written there as one CSV file (header and row, UTF-8) named by
    // its run id, under a temporary name first and then renamed, so a
    // watcher never reads half a file. Empty: none.
    void setDropFolder(const QString& folder);

    // Waits until every run handed over is in the outbox and one delivery
    // has been tried; true when nothing waits any more.
    bool flush();
    // The runs waiting in the outbox, as last counted.
    int waiting() const { return m_waiting.load(); }
    QString storeText() const { return m_storeText; }

signals:
    // The number of runs waiting for the store changed.
    void waitingChanged(int count);
    // The store cannot be reached; once per outage.
    void storeUnavailable(const QString& reason);
    // The store is reachable again after an outage.
    void storeAvailable();
    // A run is in the store (with its hashes).
    void delivered(const RunRecord& run);
    // The outbox itself cannot be written: the run is lost unless the store
    // took it directly.
    void outboxFailed(const QString& reason);
    // A drop file could not be written (once until one succeeds again).
    void dropFailed(const QString& reason);

private:
    QThread m_thread;
    RecorderWorker* m_worker = nullptr;
    std::atomic<int> m_waiting{0};
    QString m_storeText;
};

// The record of the run `unit` just ended: its parameters, the flow times it
// got, its figures, report and validity checks for a result, and why it ended.
RunRecord recordOfRun(const MeasuringUnit& unit, MeasuringUnit::RunEnd how,
                      const StationSettings& settings, bool reportWritten);

// The unit's log gets one alert line for each check the run failed.
void announceFailedChecks(MeasuringUnit& unit, const RunRecord& run);

// This program's version, as the records name it.
QString programVersion();
