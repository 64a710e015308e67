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
// Fed the chain's rows in order (run(), event()), then the accounts table
// (compareAccounts()). Rows before the store's kSignedRecords event that
// carry no signature are counted as older, not as forgeries; from that row
// on an unsigned one is a finding.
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
};

class SignedRecordCheck {
public:
    void run(qint64 row, const RunRecord& run);
    void event(qint64 row, const ChainEvent& event);
    void compareAccounts(const std::vector<Account>& table);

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
    qint64 m_older = 0;
    qint64 m_checked = 0;
};
