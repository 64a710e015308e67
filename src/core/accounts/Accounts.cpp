#include "core/accounts/Accounts.h"

#include "core/accounts/PasswordHash.h"
#include "core/accounts/SigningKey.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunRecord.h"

#include <QCoreApplication>

namespace {
const char* const kWrongNameOrPassword =
    QT_TRANSLATE_NOOP("Accounts", "wrong user name or password");

// A hash to check the passwords of unknown names against, so they take as
// long as known ones.
const QByteArray& decoyHash() {
    static const QByteArray hash = hashPassword(QByteArrayLiteral("no account has this password"));
    return hash;
}

bool hasControlOrSpace(const QString& text, bool spacesAllowed) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            (!spacesAllowed && c.isSpace()))
            return true;
    return false;
}

Accounts::Result done() {
    return {};
}

Accounts::Result refused(const QString& why) {
    return {Accounts::Outcome::Refused, why};
}

Accounts::Result badInput(const QString& why) {
    return {Accounts::Outcome::BadInput, why};
}

Accounts::Result noMemory() {
    return {
        Accounts::Outcome::Failed,
        QCoreApplication::translate("Accounts", "the password could not be hashed (no memory)")};
}

// Whoever makes a signed change must have opened their key at sign-in.
Accounts::Result noKey(const QString& userName) {
    return refused(QCoreApplication::translate(
                       "Accounts", "the signing key of %1 cannot be opened with the password: an "
                                   "admin must set a new password")
                       .arg(userName));
}

// Fills in what an account event says of the account after it, and signs it.
void signAccountEvent(ChainEvent& event, const Account& account, const SigningKey& by) {
    event.roles = rolesText(account.roles);
    event.publicKey = account.publicKey;
    event.signature = by.sign(event.signedBytes());
}
} // namespace

Accounts::Accounts(ResultsStore& store, SignInPolicy policy, Clock clock)
    : m_store(store), m_policy(policy), m_clock(std::move(clock)) {}

QDateTime Accounts::now() const {
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

Accounts::Result Accounts::storeFailed(const QString& error) const {
    return {
        Outcome::Failed,
        QCoreApplication::translate("Accounts", "the results store cannot be used: %1").arg(error)};
}

Accounts::Result Accounts::existing(const QString& userName, Account& account) {
    QString error;
    switch (m_store.findAccount(userName, &account, &error)) {
    case ResultsStore::Lookup::Failed:
        return storeFailed(error);
    case ResultsStore::Lookup::Missing:
        return badInput(
            QCoreApplication::translate("Accounts", "there is no account %1").arg(userName));
    case ResultsStore::Lookup::Found:
        break;
    }
    return done();
}

std::optional<bool> Accounts::inUse(QString* error) {
    const qint64 count = m_store.accountCount(error);
    if (count < 0)
        return std::nullopt;
    return count > 0;
}

ChainEvent Accounts::eventBy(const std::optional<Account>& by, const QString& action,
                             const QString& subject) const {
    ChainEvent event = by ? newChainEvent(action, by->userName, by->fullName)
                          : newChainEvent(action, operatorLoginName());
    event.recordedAt = now().toString(Qt::ISODateWithMs);
    event.subject = subject;
    return event;
}

Accounts::Result Accounts::refusedSignIn(const QString& userName, const char* why, bool counted,
                                         const QStringList& args) {
    // The history keeps the reason in English whatever the language; the
    // refusal says it in the operator's.
    QString kept = QString::fromUtf8(why);
    QString shown = QCoreApplication::translate("Accounts", why);
    for (const QString& arg : args) {
        kept = kept.arg(arg);
        shown = shown.arg(arg);
    }
    // The name as typed, and why; never the password.
    ChainEvent event = eventBy(std::nullopt, ChainEvent::kSignInRefused, userName);
    event.userName = userName;
    event.reason = kept;
    QString error;
    const QDateTime at = now();
    const bool recorded =
        counted ? m_store.countFailedSignIn(userName, m_policy.maxFailures,
                                            at.addSecs(qint64(m_policy.lockMinutes) * 60), &event,
                                            &error)
                : m_store.appendEvent(event, &error) == ResultsStore::Append::Added;
    if (!recorded)
        return storeFailed(error);
    return refused(shown);
}

Accounts::Result Accounts::signIn(const QString& userName, const QByteArray& password,
                                  Account* signedIn) {
    Account account;
    QString error;
    switch (m_store.findAccount(userName, &account, &error)) {
    case ResultsStore::Lookup::Failed:
        return storeFailed(error);
    case ResultsStore::Lookup::Missing:
        passwordMatches(decoyHash(), password);
        return refusedSignIn(userName, kWrongNameOrPassword, false);
    case ResultsStore::Lookup::Found:
        break;
    }
    const QDateTime at = now();
    const bool locked = account.lockedUntil.isValid() && at < account.lockedUntil;
    // While locked, wrong passwords neither count nor lengthen the lock.
    if (!passwordMatches(account.passwordHash, password))
        return refusedSignIn(userName, kWrongNameOrPassword, !locked);
    if (locked)
        return refusedSignIn(
            userName,
            QT_TRANSLATE_NOOP("Accounts",
                              "the account is locked after %1 wrong passwords until %2 UTC"),
            false,
            {QString::number(m_policy.maxFailures),
             account.lockedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    if (account.disabled)
        return refusedSignIn(userName, QT_TRANSLATE_NOOP("Accounts", "the account is disabled"),
                             false);
    if ((account.failedAttempts > 0 || account.lockedUntil.isValid()) &&
        !m_store.clearFailedSignIns(userName, &error))
        return storeFailed(error);
    account.failedAttempts = 0;
    account.lockedUntil = {};
    if (const Result keyed = openKey(account, password); !keyed.ok())
        return keyed;
    *signedIn = account;
    return done();
}

Accounts::Result Accounts::openKey(Account& account, const QByteArray& password) {
    if (!account.publicKey.isEmpty()) {
        // A box that does not open leaves the account unable to sign, not
        // unable to sign in: verify names what was changed behind its back.
        account.signingKey = SigningKey::open(account.secretBox, password);
        if (account.signingKey && account.signingKey->publicKey() != account.publicKey)
            account.signingKey.reset();
        return done();
    }
    // An account made before signatures gets its key now, the password being
    // at hand, and signs its own key into the chain.
    const std::shared_ptr<const SigningKey> key = SigningKey::generate();
    const QByteArray box = key ? key->seal(password) : QByteArray();
    if (box.isEmpty())
        return noMemory();
    account.publicKey = key->publicKey();
    account.secretBox = box;
    ChainEvent event = eventBy(account, ChainEvent::kKeyCreated, account.userName);
    event.credentials = accountCredentials(account.passwordHash, box);
    signAccountEvent(event, account, *key);
    QString error;
    if (m_store.setAccountKey(account.userName, account.publicKey, box, &event, &error)) {
        account.signingKey = key;
        return done();
    }
    // Another sign-in made its key meanwhile: open that one.
    Account now;
    if (m_store.findAccount(account.userName, &now, &error) != ResultsStore::Lookup::Found ||
        now.publicKey.isEmpty())
        return storeFailed(error);
    account.publicKey = now.publicKey;
    account.secretBox = now.secretBox;
    return openKey(account, password);
}

bool Accounts::allows(const Account& account, Action action) {
    return !account.disabled && rolesAllow(account.roles, action);
}

Accounts::Result Accounts::permit(const std::optional<Account>& who, Action action) {
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    if (!*used)
        return done();
    if (!who)
        return refused(QCoreApplication::translate(
                           "Accounts", "the store has accounts: sign in with --user to %1")
                           .arg(actionName(action)));
    if (who->disabled)
        return refused(QCoreApplication::translate("Accounts", "the account is disabled"));
    if (!allows(*who, action))
        return refused(
            QCoreApplication::translate("Accounts",
                                        "the account %1 may not %2: that needs the role %3")
                .arg(who->userName, actionName(action), rolesText(rolesAllowing(action))));
    return done();
}

QString Accounts::userNameProblem(const QString& userName) {
    if (userName.isEmpty())
        return QCoreApplication::translate("Accounts", "the user name is empty");
    if (userName.size() > 64)
        return QCoreApplication::translate("Accounts",
                                           "the user name is longer than 64 characters");
    if (hasControlOrSpace(userName, false) || userName.contains(QLatin1Char(',')))
        return QCoreApplication::translate(
            "Accounts", "a user name holds no spaces, commas or control characters");
    return {};
}

QString Accounts::fullNameProblem(const QString& fullName) {
    if (fullName.trimmed().isEmpty())
        return QCoreApplication::translate("Accounts", "the full name is empty");
    if (fullName.size() > 200)
        return QCoreApplication::translate("Accounts",
                                           "the full name is longer than 200 characters");
    if (hasControlOrSpace(fullName, true))
        return QCoreApplication::translate("Accounts", "a full name holds no control characters");
    return {};
}

Accounts::Result Accounts::add(const std::optional<Account>& by, const QString& userName,
                               const QString& fullName, Roles roles, const QByteArray& password) {
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    const bool first = !*used;
    if (!first) {
        if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
            return allowed;
    } else if (!roles.testFlag(Role::Admin)) {
        return refused(QCoreApplication::translate(
            "Accounts", "the first account of a store must hold the role admin"));
    }
    for (const QString& problem :
         {userNameProblem(userName), fullNameProblem(fullName), passwordProblem(password)})
        if (!problem.isEmpty())
            return badInput(problem);
    if (roles == Roles())
        return badInput(
            QCoreApplication::translate("Accounts", "an account needs at least one role"));
    Account account;
    account.userName = userName;
    account.fullName = fullName.trimmed();
    account.roles = roles;
    account.passwordHash = hashPassword(password);
    account.createdAt = now().toString(Qt::ISODateWithMs);
    if (account.passwordHash.isEmpty())
        return noMemory();
    if (!first && (!by || !by->signingKey))
        return noKey(by ? by->userName : QString());
    const std::shared_ptr<const SigningKey> key = SigningKey::generate();
    account.secretBox = key ? key->seal(password) : QByteArray();
    if (account.secretBox.isEmpty())
        return noMemory();
    account.publicKey = key->publicKey();
    // The first admin makes their own account, and signs it with the key
    // that becomes the store's trust root.
    ChainEvent event =
        eventBy(first ? std::optional<Account>(account) : by, ChainEvent::kAccountAdded, userName);
    event.newValue = QStringLiteral("%1; %2").arg(rolesText(roles), account.fullName);
    event.credentials = accountCredentials(account.passwordHash, account.secretBox);
    signAccountEvent(event, account, first ? *key : *by->signingKey);
    switch (m_store.addAccount(account, first, &event, &error)) {
    case ResultsStore::AddAccount::Added:
        return done();
    case ResultsStore::AddAccount::NameTaken:
        return badInput(QCoreApplication::translate("Accounts", "there is already an account %1")
                            .arg(userName));
    case ResultsStore::AddAccount::NotFirst:
        return refused(QCoreApplication::translate(
            "Accounts", "another account was made meanwhile: sign in as an admin"));
    case ResultsStore::AddAccount::Failed:
        break;
    }
    return storeFailed(error);
}

Accounts::Result Accounts::setDisabled(const std::optional<Account>& by, const QString& userName,
                                       bool disabled) {
    if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
        return allowed;
    if (!by)
        return badInput(
            QCoreApplication::translate("Accounts", "there is no account %1").arg(userName));
    // The admin who disables themselves may leave the store with none.
    if (disabled && by->userName == userName)
        return refused(
            QCoreApplication::translate("Accounts", "an admin cannot disable their own account"));
    Account account;
    if (const Result found = existing(userName, account); !found.ok())
        return found;
    QString error;
    if (account.disabled == disabled)
        return done();
    if (!by->signingKey)
        return noKey(by->userName);
    ChainEvent event = eventBy(
        by, disabled ? ChainEvent::kAccountDisabled : ChainEvent::kAccountEnabled, userName);
    event.oldValue = account.disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    event.newValue = disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    signAccountEvent(event, account, *by->signingKey);
    if (!m_store.setAccountDisabled(userName, disabled, &event, &error))
        return storeFailed(error);
    return done();
}

Accounts::Result Accounts::changePassword(const std::optional<Account>& by, const QString& userName,
                                          const QByteArray& password) {
    const bool own = by && by->userName == userName && !by->disabled;
    if (!own)
        if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
            return allowed;
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return badInput(problem);
    Account account;
    if (const Result found = existing(userName, account); !found.ok())
        return found;
    QString error;
    if (!by || !by->signingKey)
        return noKey(by ? by->userName : userName);
    account.passwordHash = hashPassword(password);
    if (account.passwordHash.isEmpty())
        return noMemory();
    // One's own key is sealed again under the new password. An admin cannot
    // open someone else's: that account gets a new key pair, and its old
    // signatures keep verifying against the key the chain gave it before.
    const std::shared_ptr<const SigningKey> key =
        by->userName == userName ? by->signingKey : SigningKey::generate();
    account.secretBox = key ? key->seal(password) : QByteArray();
    if (account.secretBox.isEmpty())
        return noMemory();
    account.publicKey = key->publicKey();
    ChainEvent event = eventBy(by, ChainEvent::kPasswordChanged, userName);
    event.credentials = accountCredentials(account.passwordHash, account.secretBox);
    signAccountEvent(event, account, *by->signingKey);
    if (!m_store.setAccountPassword(userName, account.passwordHash, account.publicKey,
                                    account.secretBox, &event, &error))
        return storeFailed(error);
    return done();
}

Accounts::Result Accounts::list(const std::optional<Account>& by, std::vector<Account>& accounts) {
    if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
        return allowed;
    QString error;
    if (!m_store.listAccounts(accounts, &error))
        return storeFailed(error);
    return done();
}

Accounts::Result Accounts::sign(const QString& userName, const QByteArray& password,
                                Meaning meaning, const QString& reason, const QStringList& runIds,
                                std::vector<ChainEvent>& signatures) {
    signatures.clear();
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    if (!*used)
        return refused(
            QCoreApplication::translate("Accounts", "signing needs accounts: the store has none"));
    // The password again, every time.
    Account signer;
    if (const Result in = signIn(userName, password, &signer); !in.ok())
        return in;
    if (const Result allowed = permit(signer, Action::SignRuns); !allowed.ok())
        return allowed;
    if (!signer.signingKey)
        return noKey(signer.userName);
    const QString why = reason.trimmed();
    if (meaning == Meaning::Rejected && why.isEmpty())
        return badInput(QCoreApplication::translate("Accounts", "a rejection needs a reason"));
    if (hasControlOrSpace(why, true))
        return badInput(
            QCoreApplication::translate("Accounts", "the reason holds a control character"));
    if (runIds.isEmpty())
        return badInput(QCoreApplication::translate("Accounts", "no run to sign"));
    for (const QString& runId : runIds) {
        QStringList involved;
        switch (m_store.peopleOfRun(runId, involved, &error)) {
        case ResultsStore::Lookup::Failed:
            return storeFailed(error);
        case ResultsStore::Lookup::Missing:
            return badInput(
                QCoreApplication::translate("Accounts", "there is no run %1").arg(runId));
        case ResultsStore::Lookup::Found:
            break;
        }
        if (involved.contains(signer.userName))
            return refused(QCoreApplication::translate(
                               "Accounts", "%1 measured or corrected the run %2: nobody signs "
                                           "their own work")
                               .arg(signer.userName, runId));
        const std::optional<RunRecord> run = m_store.find(runId, &error);
        if (!run)
            return error.isEmpty()
                       ? badInput(QCoreApplication::translate("Accounts", "there is no run %1")
                                      .arg(runId))
                       : storeFailed(error);
        ChainEvent event = eventBy(signer, ChainEvent::kSignature, runId);
        event.subject.clear();
        event.runId = runId;
        event.runHash = run->hash;
        event.meaning = meaningName(meaning);
        event.reason = why;
        event.signature = signer.signingKey->sign(event.signedBytes());
        signatures.push_back(event);
    }
    return done();
}
