/*
 * Runs account and history requests one after another on a worker thread and hands the answers
 * back by signal. Each request method takes a number, queues its work to m_context, which lives on
 * the worker, and returns at once; the work gets the store, asks it, and queues the answer to the
 * checker itself. m_lastRequest is touched only by the calling side and m_store only by the worker
 * while it runs, so neither has a lock. The destructor has to stop the worker before the members
 * it uses go away.
 */
#include "core/accounts/SignInChecker.h"

#include "core/accounts/PasswordHash.h"
#include "core/results/ResultsStore.h"

namespace {
// How long a PostgreSQL store may take over one statement of a sign-in.
constexpr int kStatementTimeoutMs = 5000;

} // namespace

SignInChecker::SignInChecker(const QString& storeUrl, SignInPolicy policy, QObject* parent)
    : QObject(parent), m_storeUrl(storeUrl), m_policy(policy),
      m_context(std::make_unique<QObject>()) {
    // Before the thread starts (see loadStoreDrivers).
    loadStoreDrivers(storeUrl);
    // Ready before the first sign-in box is answered.
    Accounts::prepareDecoy();
    m_thread.setObjectName(QStringLiteral("sign-in check"));
    // Calls queued to this object run in the worker's event loop. It has no parent because Qt does
    // not move an object that has one.
    m_context->moveToThread(&m_thread);
    // The store's connection is closed on the thread that opened it.
    connect(
        &m_thread, &QThread::finished, m_context.get(), [this] { m_store.reset(); },
        Qt::DirectConnection);
    // Started last, when the drivers are loaded and the closing of the store is already connected.
    m_thread.start();
}

SignInChecker::~SignInChecker() {
    // Leaving the event loop emits finished on the worker, which closes the store there before
    // wait returns. The wait must come before the members are destroyed, since a request under way
    // still uses m_store, m_storeUrl and m_policy.
    m_thread.quit();
    m_thread.wait();
    m_context.reset();
}

// Gives the open store or opens a new one; null with `error` filled in by the step that failed.
// The pointer stays owned by m_store, so it is not to be used after a reset.
ResultsStore* SignInChecker::store(QString* error) {
    if (m_store && m_store->isOpen())
        return m_store.get();
    m_store.reset();
    const std::optional<StoreLocation> location = StoreLocation::parse(m_storeUrl, error);
    if (!location)
        return nullptr;
    auto store = std::make_unique<ResultsStore>();
    // Requests share one thread, so a statement that hangs would hold up the ones behind it and
    // the destructor's wait as well. The limit is for each statement: a request with several can
    // take longer in all.
    store->setStatementTimeout(kStatementTimeoutMs);
    if (!store->open(*location, error))
        return nullptr;
    // Kept only once it has opened, so a failed attempt leaves m_store null and the next request
    // tries again.
    m_store = std::move(store);
    return m_store.get();
}

int SignInChecker::checkInUse() {
    // Numbered before the work is queued, so the caller has the number before the answer can be
    // delivered through its event loop.
    const int request = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, request] {
            QString error;
            std::optional<bool> inUse;
            if (ResultsStore* s = store(&error))
                inUse = Accounts(*s, m_policy).inUse(&error);
            // No value means the question failed, which is different from a store without
            // accounts. Dropping the connection makes the next request open a new one.
            if (!inUse)
                m_store.reset();
            // The answer is handed over on the checker's own thread.
            QMetaObject::invokeMethod(
                this,
                [this, request, inUse, error] {
                    // Without an answer inUse is sent as false; it means something only when
                    // `reached` is true.
                    emit inUseChecked(request, inUse.has_value(), inUse.value_or(false), error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return request;
}

int SignInChecker::signIn(const QString& userName, QByteArray password) {
    const int request = ++m_lastRequest;
    // The lambda is mutable because forgetPassword overwrites the password it captured.
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, request, userName, password = std::move(password)]() mutable {
            QString error;
            Accounts::Result result;
            Account account;
            if (ResultsStore* s = store(&error)) {
                result = Accounts(*s, m_policy).signIn(userName, password, &account);
            } else {
                result = {Accounts::Outcome::Failed,
                          QStringLiteral("the results store cannot be used: %1").arg(error)};
            }
            // Wiped as soon as the check is done, whether it succeeded or the store could not be
            // opened, and before the answer is queued.
            forgetPassword(password);
            // Only Failed drops the connection; after another outcome, the next request uses the
            // same one.
            if (result.outcome == Accounts::Outcome::Failed)
                m_store.reset();
            // The window makes no account changes: its session keeps no secret.
            account.passwordHash.clear();
            account.secretBox.clear();
            account.signingKey.reset();
            QMetaObject::invokeMethod(
                this,
                [this, request, result, account] { emit signInChecked(request, result, account); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return request;
}

int SignInChecker::sign(const QString& userName, QByteArray password, Meaning meaning,
                        const QString& reason, const QStringList& runIds) {
    const int request = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, request, userName, password = std::move(password), meaning, reason,
         runIds]() mutable {
            QString error;
            Accounts::Result result;
            std::vector<ChainEvent> signatures;
            if (ResultsStore* s = store(&error)) {
                result = Accounts(*s, m_policy)
                             .sign(userName, password, meaning, reason, runIds, signatures);
            } else {
                result = {Accounts::Outcome::Failed,
                          QStringLiteral("the results store cannot be used: %1").arg(error)};
            }
            forgetPassword(password);
            if (result.outcome == Accounts::Outcome::Failed)
                m_store.reset();
            // The receiver gets signatures only with a result that is ok, never a part of them
            // from an attempt that went wrong.
            if (!result.ok())
                signatures.clear();
            QMetaObject::invokeMethod(
                this,
                [this, request, result, signatures] {
                    emit signChecked(request, result, signatures);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return request;
}

int SignInChecker::listEvents(const EventFilter& filter) {
    const int request = ++m_lastRequest;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, request, filter] {
            QString error;
            std::vector<ChainEvent> events;
            bool reached = false;
            if (ResultsStore* s = store(&error)) {
                reached = s->selectEvents(
                    filter,
                    [&events](const ChainEvent& event) {
                        events.push_back(event);
                        return true;
                    },
                    &error);
            }
            // Events read before a failure are thrown away, so a list cut short is not taken for
            // the whole history.
            if (!reached) {
                m_store.reset();
                events.clear();
            }
            QMetaObject::invokeMethod(
                this,
                [this, request, reached, events = std::move(events), error] {
                    emit eventsListed(request, reached, events, error);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return request;
}
