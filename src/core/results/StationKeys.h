// The keys with which stations sign their runs.
//
// Each station (this host and one port) has an Ed25519 key pair of its own,
// made the first time it records a run. Its secret half stays in a file of
// the user's data folder that only that user can read (SecretFile.h):
// "station-COM1.key" for the station at COM1. A run is signed when it is
// recorded, before it enters the outbox, so a run changed on its way to the
// store (in the outbox, or forged in the store itself) no longer matches its
// signature. An admin registers each station's public key in the store once
// (a kStationTrusted event), after which verify knows whose key it is.
//
// One StationKeys serves every thread: the recorder signs on the caller's
// thread and checks on its delivery thread.
#pragma once

#include "core/accounts/SigningKey.h"
#include "core/results/RunRecord.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

class StationKeys {
public:
    explicit StationKeys(const QString& folder);

    const QString& folder() const { return m_folder; }
    // The key file of the station at `port` ("station-COM1.key"; what a
    // file name may not hold becomes '_').
    QString pathOf(const QString& port) const;

    // The key of this host's station at `port`, made and kept on first use;
    // null, with the reason in English, when it can neither be read nor made.
    std::shared_ptr<const SigningKey> keyOf(const QString& port, QString* error);

    // Signs the run as its station (the run's port): sets its station key
    // and signature. False, the run left unsigned, when there is no key.
    bool sign(RunRecord& run, QString* error);

    // Whether `publicKey` is the key of this host's station at `port`, as
    // its file holds it (no key is made to answer).
    bool isOwnKey(const QString& port, const QString& publicKey);

private:
    std::shared_ptr<const SigningKey> load(const QString& port, bool make, QString* error);

    const QString m_folder;
    std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const SigningKey>> m_keys; // by port
};

// What is wrong with the run's station signature itself (in English), or
// empty when it holds for the key it names; says nothing of whose key it is.
QString stationSignatureProblem(const RunRecord& run);
