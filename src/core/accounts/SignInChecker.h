// Checks sign-ins against the accounts of a results store on a thread of its
// own: a password takes about a tenth of a second to hash, and a store
// across the network may take seconds to answer, so the windows that ask go
// on drawing and the units go on running meanwhile. The store is opened on
// that thread (a ResultsStore belongs to the thread that made it) and kept
// open between requests; after a failure it is opened anew for the next.
//
// Each request gets a number; its answer comes back on the thread that asked,
// by signal, with that number. A checker that is destroyed waits for the
// request under way to end; answers still on their way are dropped.
#pragma once

#include "core/accounts/Accounts.h"
#include "core/accounts/SignInPolicy.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

class ResultsStore;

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

signals:
    // `reached` false: the store could not say; `error` tells why.
    void inUseChecked(int request, bool reached, bool inUse, const QString& error);
    void signInChecked(int request, const Accounts::Result& result, const Account& account);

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
