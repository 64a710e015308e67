// The outbox: a small SQLite file beside the reports that holds, on this
// machine, everything of the results that is not yet where it goes.
//
// - `outbox`: runs that ended and are not yet in the results store. A run
//   with a report block is put here, with its block, before the block is
//   written (putBeforeBlock) and released for delivery once it is
//   (blockSettled); any other run the moment it ends. Every commit is
//   synchronous and comes before anything talks to the store, so a run
//   survives a kill, a power cut or a store that hangs at any instant, and
//   its block is written once.
// - `lims_queue`: runs in the store whose file for the LIMS drop folder is
//   not yet written. A run moves from the outbox to this queue in one
//   transaction, so neither the store nor the LIMS folder misses it.
// - `event_outbox`: events (signatures, setting changes) not yet in the
//   store, oldest first; they wait and arrive in order, once each.
// - `witness`: for each store this machine records into, the newest chain
//   point it has seen there. A store whose chain no longer holds that point,
//   or holds fewer rows, was wiped or replaced behind the programs' backs.
//
// Every program that records in the folder shares the file; SQLite's locks
// keep their writes apart. An Outbox is one connection and belongs to the
// thread that made it.
#pragma once

#include "core/results/ChainEvent.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunRecord.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

class Outbox {
public:
    explicit Outbox(const QString& path);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    const QString& path() const { return m_path; }

    // Puts a run in the outbox; when this returns true it is on the disk.
    bool put(const RunRecord& run, QString* error);

    // A run whose report block is about to be appended to `reportPath`: it
    // is kept with the block, and is not delivered until blockSettled().
    // Put under the report file's lock (appendReport's underLock), so that
    // a kill at any instant leaves either no block, or a block whose run is
    // here; finishBlocks() completes what a kill left.
    bool putBeforeBlock(const RunRecord& run, const QString& reportPath, const QByteArray& block,
                        QString* error);
    // The run's block is in its file: the run may be delivered. With
    // `unwritten`, the block could not be written, and the run is kept as
    // given (naming no report file).
    bool blockSettled(const QString& runId, const RunRecord* unwritten, QString* error);
    struct PendingBlock {
        QString runId;
        QString reportPath;
        QByteArray block;
        std::optional<RunRecord> run; // none when it does not read back
    };
    // The runs whose block was about to be written when their program ended.
    std::optional<std::vector<PendingBlock>> pendingBlocks(QString* error);
    // Whether that run's block is still unsettled; none when the file cannot say.
    std::optional<bool> blockPending(const QString& runId, QString* error);
    // The oldest run waiting for the store that reads back. One that does
    // not (put there by a later version, or damaged) stays, still counted,
    // and holds up none of the runs after it.
    std::optional<RunRecord> oldest(QString* error);
    // The run stays in the outbox but is no longer offered by oldest() (this
    // Outbox's memory, not the file's): one the recorder will not deliver.
    void hold(const QString& runId) { m_held.insert(runId); }
    void releaseHeld() { m_held.clear(); }
    // The run is in the store as `stored`: it leaves the outbox and, with
    // `forLims`, joins the LIMS queue, both at once.
    // `review` goes into the run's LIMS file; none: a file without review columns.
    bool delivered(const RunRecord& stored, bool forLims, QString* error,
                   const std::optional<ReviewState>& review = std::nullopt);
    // The runs waiting for the store; -1 when the file cannot be read.
    int waiting(QString* error);

    // The oldest run waiting for its LIMS file that reads back.
    std::optional<RunRecord> oldestForLims(QString* error);
    // Its file is written.
    bool dropped(const QString& runId, QString* error);
    int waitingForLims(QString* error);

    // The review a queued run's LIMS file carries; none for a file without
    // review columns (and when the queue cannot be read: error set).
    std::optional<ReviewState> limsReview(const QString& runId, QString* error);

    // Puts events in the outbox, all or none; on the disk when this returns true.
    bool putEvents(const std::vector<ChainEvent>& events, QString* error);
    // The oldest event waiting for the store that reads back.
    std::optional<ChainEvent> oldestEvent(QString* error);
    // The event is in the store (or the store refused it for good): it
    // leaves the outbox, and with `forLims` that run joins the LIMS queue
    // with `review`, both at once.
    bool eventDelivered(const QString& eventId, const RunRecord* forLims, const ReviewState& review,
                        QString* error);
    int waitingEvents(QString* error);
    // A run joins the LIMS queue (again) with its review: an approval given
    // somewhere no recorder runs.
    bool queueForLims(const RunRecord& run, const ReviewState& review, QString* error) {
        return eventDelivered(QString(), &run, review, error);
    }

    // The newest point this machine has seen of the store `storeKey`.
    std::optional<ChainPoint> witnessed(const QString& storeKey, QString* error);
    // Notes a newer point; a point with fewer rows than the one noted is
    // not taken (that is what the witness is there to catch).
    bool witness(const QString& storeKey, const ChainPoint& point, QString* error);

private:
    bool open(QString* error);
    std::optional<RunRecord> oldestOf(const QString& table, const QString& condition,
                                      std::set<qint64>& unreadable, QString* error,
                                      const std::set<QString>& held = {});
    int countOf(const QString& table, QString* error);

    const QString m_path;
    const QString m_connection;
    std::set<qint64> m_unreadable;     // outbox rows that do not read as a run
    std::set<qint64> m_unreadableLims; // the same of the LIMS queue
    std::set<qint64> m_unreadableEvents;
    std::set<QString> m_held; // run ids

    static QString reviewText(const std::optional<ReviewState>& review);
    static std::optional<ReviewState> reviewFromText(const QString& text);
};
