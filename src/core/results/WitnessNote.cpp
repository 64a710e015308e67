/*
 * Checks the point noted last time against the store's history, and only then moves the note on to
 * the store's present head. Each return before that last step leaves the note unwritten, with the
 * outcome still Failed unless the history is found broken.
 */
#include "core/results/WitnessNote.h"

#include "core/results/Outbox.h"
#include "core/results/ResultsStore.h"

#include <QDir>

WitnessNote noteNewestPoint(ResultsStore& store, const QString& outboxPath) {
    WitnessNote note;
    Outbox outbox(outboxPath);
    const QString key = store.key();
    QString error;
    const std::optional<ChainPoint> seen = outbox.witnessed(key, &error);
    // No point and no error means nothing was noted for this store yet: the comparison is skipped
    // and the head is noted.
    if (!seen && !error.isEmpty()) {
        note.error = error;
        return note;
    }
    const std::optional<ChainPoint> head = store.head(&error);
    if (!head) {
        note.error = error;
        return note;
    }
    if (seen) {
        note.check.store = key;
        note.check.seen = *seen;
        note.check.rows = head->rows;
        note.check.position = store.positionOf(seen->hash, &error);
        // -2 marks a failed lookup, told apart here so that a read error is not reported as a
        // broken history.
        if (note.check.position == -2) {
            note.error = error;
            return note;
        }
        // Moving the note onto a history that lost the old point would hide
        // the loss from every later check.
        if (!note.check.holds()) {
            note.outcome = WitnessNote::Outcome::HistoryBroken;
            return note;
        }
    }
    if (!outbox.witness(key, *head, &error)) {
        note.error = error;
        return note;
    }
    note.outcome = WitnessNote::Outcome::Noted;
    return note;
}

WitnessNote noteNewestPointHere(ResultsStore& store) {
    return noteNewestPoint(store, QDir::current().absoluteFilePath(kOutboxFile));
}
