// What verify proves beyond the chain's hashes: that every signature and
// every account change was signed by the key of the person it names, and
// that the accounts table is what the account events made it.
//
// The hashes alone prove little against someone who may add rows: anyone
// can compute the hash of a forged row appended at the end. A signature
// needs the signer's secret key, which exists only sealed under the
// signer's password. The account events form a tree of trust: the first
// account (an admin) signs its own creation, and its public key is the
// store's trust root; every later account change is signed by an admin the
// events made before it (or, for an account made before signatures, by the
// key that account created for itself at its next sign-in).
//
// Each run a station recorded carries the station's signature over the
// whole run (StationKeys.h); an admin registers each station's key with a
// signed kStationTrusted event, at any point of the chain. A run whose
// signature is missing or does not hold is a finding; one signed by a key
// no admin registered for its station is one too where the store has a
// trust root (without accounts nobody can register a key, and such runs are
// only counted). Runs read from old report files carry no signature: they
// prove no more than the report file did.
//
// Fed the chain's rows in order (run(), event()), then finishRuns() and the
// accounts table (compareAccounts()). Rows before the store's
// kSignedRecords (kSignedRuns for runs) event that carry no signature are
// counted as older, not as forgeries; from that row on an unsigned one is a
// finding.
#pragma once

#include "core/accounts/Account.h"
#include "core/results/ChainEvent.h"
#include "core/results/RunRecord.h"

#include <QHash>
#include <QString>
#include <vector>

struct RecordFinding {
    qint64 row = 0; // the position in the chain from 1; 0 for the accounts table
    QString eventId;
    QString userName; // the account it is about, for the accounts table
    QString problem;
    QString runId; // a run's finding: the run
};

// What verify found of the runs' station signatures.
struct StationRunCounts {
    qint64 registered = 0;   // signed by the key an admin registered for their station
    qint64 unregistered = 0; // signed by a key no admin registered for their station
    qint64 older = 0;        // unsigned, recorded before the first signed run
    qint64 imported = 0;     // read from report files: nothing signed them
    // Each key no admin registered: "HOST PORT FINGERPRINT (N runs)".
    QStringList unregisteredKeys;
};

class SignedRecordCheck {
public:
    // `signedBytes`: what the station signed, as the stored columns give it.
    void run(qint64 row, const RunRecord& run, const QByteArray& signedBytes);
    void event(qint64 row, const ChainEvent& event);
    // After the last row: the runs' keys against the stations' registrations.
    void finishRuns();
    void compareAccounts(const std::vector<Account>& table);
    const StationRunCounts& runCounts() const { return m_runCounts; }

    const std::vector<RecordFinding>& findings() const { return m_findings; }
    // Signatures and account changes recorded unsigned before the store
    // moved to signed records.
    qint64 olderUnsigned() const { return m_older; }
    // Signatures and account changes whose signature was checked and held.
    qint64 signedChecked() const { return m_checked; }
    // Whether the chain holds the row where signed records begin.
    bool signedRecords() const { return m_signedRecords; }
    // The first account's first public key (Base64); empty while there is none.
    const QString& trustRoot() const { return m_trustRoot; }

private:
    struct Known {
        QString fullName;
        QString roles;
        bool disabled = false;
        QString publicKey;
        QString credentials; // empty while unknown (an account made before signatures)
    };
    void found(qint64 row, const ChainEvent& event, const QString& problem);
    // The key the account change must be signed with; empty (a finding
    // made) when nobody may make it.
    QString accountChangeKey(qint64 row, const ChainEvent& event);
    void apply(const ChainEvent& event);
    void stationTrusted(qint64 row, const ChainEvent& event);
    // The key of an admin who may act at this point; empty (a finding made)
    // when `event`'s maker is none.
    QString adminKey(qint64 row, const ChainEvent& event, const QString& what);

    std::vector<RecordFinding> m_findings;
    struct RunSeen {
        QString hash;
        QString operatorName;
        QString corrects;
    };
    // Who measured the run, a run it corrects in turn, or a correction of it
    // recorded so far: who may not sign it.
    bool involved(const QString& runId, const QString& userName) const;

    QHash<QString, RunSeen> m_runs;
    QHash<QString, QStringList> m_correctors; // run id to who recorded corrections of it
    QHash<QString, Known> m_accounts;
    QString m_firstAccount;
    QString m_trustRoot;
    bool m_signedRecords = false;
    bool m_signedRuns = false;
    struct SignedRun {
        qint64 row;
        QString runId;
        QString station; // "HOST PORT"
        QString key;
    };
    std::vector<SignedRun> m_signedRunList;
    // Runs whose station signatures are checked together, on every core:
    // they are most of what verify spends its time on.
    struct PendingRun {
        SignedRun run;
        QString signature;
        QByteArray bytes;
    };
    std::vector<PendingRun> m_pendingRuns;
    void checkPendingRuns();
    QHash<QString, QStringList> m_stationKeys; // "HOST PORT" to the keys registered for it
    StationRunCounts m_runCounts;
    qint64 m_older = 0;
    qint64 m_checked = 0;
};
