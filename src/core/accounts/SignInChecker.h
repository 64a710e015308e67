// Checks sign-ins against the accounts of a results store on a thread of its
// own: a password takes about a tenth of a second to hash, and a store
// across the network may take seconds to answer, so the windows that ask go
// on drawing and the units go on running meanwhile. The store is opened on
// that thread (a ResultsStore belongs to the thread that made it) and kept
// open between requests; after a failure it is opened anew for the next.
//
// The other questions a window must not wait for take the same way: a
// signature checked and made (the password again, hashed like a sign-in),
// and the history's events listed (a long history takes a while to read).
//
// Each request gets a number; its answer comes back on the thread that asked,
// by signal, with that number. A checker that is destroyed waits for the
// request under way to end; answers still on their way are dropped.
#pragma once

#include "core/accounts/Accounts.h"
#include "core/accounts/SignInPolicy.h"
#include "core/results/ResultsStore.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>
#include <vector>

class SignInChecker : public QObject {
    Q_OBJECT
public:
    SignInChecker(const QString& storeUrl, SignInPolicy policy, QObject* parent = nullptr);
    ~SignInChecker() override;

    QString storeText() const { return m_storeUrl; }

    // Whether the store has accounts: answered by inUseChecked.
    int checkInUse();
    // Checks the name and password: answered by signInChecked. The password
    // is overwritten once checked.
    int signIn(const QString& userName, QByteArray password);
    // Checks the password and makes a signature of each run (Accounts::sign):
    // answered by signChecked. The signatures are made, not added.
    int sign(const QString& userName, QByteArray password, Meaning meaning, const QString& reason,
             const QStringList& runIds);
    // Lists the events that pass the filter: answered by eventsListed.
    int listEvents(const EventFilter& filter);

signals:
    // `reached` false: the store could not say; `error` tells why.
    void inUseChecked(int request, bool reached, bool inUse, const QString& error);
    void signInChecked(int request, const Accounts::Result& result, const Account& account);
    void signChecked(int request, const Accounts::Result& result,
                     const std::vector<ChainEvent>& signatures);
    // `reached` false: the store could not be read; `error` tells why.
    void eventsListed(int request, bool reached, const std::vector<ChainEvent>& events,
                      const QString& error);

private:
    // On the checker's thread: the store, opened when it is not.
    ResultsStore* store(QString* error);

    const QString m_storeUrl;
    const SignInPolicy m_policy;
    QThread m_thread;
    std::unique_ptr<QObject> m_context;    // lives on m_thread
    std::unique_ptr<ResultsStore> m_store; // used on m_thread only
    int m_lastRequest = 0;
};
