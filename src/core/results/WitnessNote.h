// The step every program that writes to the store takes after its write:
// the folder's outbox notes the store's newest point (Outbox's `witness`),
// so that a row removed behind the programs' backs afterwards, even the
// newest one, is found by the next check from that folder.
//
// A store that no longer holds the point noted before keeps that note: the
// wiped history stays reported until someone looks into it, whoever writes
// meanwhile.
#pragma once

#include "core/results/ResultsRecorder.h"

#include <QString>

class ResultsStore;

struct WitnessNote {
    enum class Outcome { Noted, HistoryBroken, Failed };
    Outcome outcome = Outcome::Failed;
    WitnessCheck check; // with HistoryBroken: what the store lacks
    QString error;      // with Failed: why
};

// Notes `store`'s newest point in the outbox file `outboxPath` (made when
// there is none), on the caller's thread.
WitnessNote noteNewestPoint(ResultsStore& store, const QString& outboxPath);

// The same in the outbox of the working folder, where the recorder of the
// programs working there keeps it.
WitnessNote noteNewestPointHere(ResultsStore& store);
