/*
 * Handles sign-in, permission checks, account changes and the making of run signatures against one
 * results store, and turns each outcome into a Result. An operation first settles who asks,
 * through signInAs() or permit(), then checks the input, and only after that hashes, seals and
 * signs. A change builds a ChainEvent last, signs it and hands it to the store in the same call as
 * the change it describes. Sign-in leaves the opened key in the Account it returns, and the signed
 * changes take that Account as `by`. The objects share no state but the process-wide decoy hash.
 */
#include "core/accounts/Accounts.h"

#include "core/accounts/PasswordHash.h"
#include "core/accounts/SigningKey.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunRecord.h"

#include <QCoreApplication>
#include <future>

namespace {
// Only marked for translation here; keptAndShown() does the translating. One constant serves both
// the unknown name and the wrong password, so the two answers cannot drift apart.
const char* const kWrongNameOrPassword =
    QT_TRANSLATE_NOOP("Accounts", "wrong user name or password");

// The decoy hash's making, started once per process (see prepareDecoy).
const std::shared_future<QByteArray>& decoyMaking() {
    // A function-local static is initialised once even when several threads arrive together, so
    // later callers share the same future and no second hash is made.
    static const std::shared_future<QByteArray> making =
        std::async(std::launch::async, [] {
            // launch::async puts the hashing on its own thread at once. A deferred launch would
            // run it inside the first get(), when someone is already waiting to sign in.
            return hashPassword(QByteArrayLiteral("no account has this password"));
        }).share();
    return making;
}

// A hash to check the passwords of unknown names against, so they take as
// long as known ones.
const QByteArray& decoyHash() {
    // Blocks until the hash is ready. The reference stays valid because the static future keeps
    // the shared value.
    return decoyMaking().get();
}

// The characters (code points, not UTF-16 units) of a text.
qsizetype charCount(const QString& text) {
    // A low surrogate counts only when no high one stands before it, so a pair is one character
    // and a lone half is one too. The letter a followed by one emoji has size() 3 and counts 2.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    return count;
}

// The first `limit` characters of a text, never half of one.
QString cutToChars(const QString& text, qsizetype limit) {
    // Cuts before the character that would exceed the limit. With limit 2 and a, emoji, b: a makes
    // the count 1, the emoji's first half makes it 2, its second half is skipped, and at b (index
    // 3) left(3) returns a and the whole emoji.
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())
            continue;
        // Tested after the surrogate skip, so the cut falls on the start of a character and never
        // inside a pair.
        if (count == limit)
            return text.left(i);
        ++count;
    }
    // Reached when the text has no more than `limit` characters; it is returned whole.
    return text;
}

// The runs a refused signature asked for, as its event names them: as much
// as a reviewer's selection holds, however much was typed.
QString runsText(const QStringList& runIds) {
    return cutToChars(runIds.join(QLatin1Char(' ')), 20000);
}

// A text of the history in English and the same in the operator's language:
// `source` is a translatable text whose %1, %2, ... are `args`.
std::pair<QString, QString> keptAndShown(const char* source, const QStringList& args = {}) {
    // The untranslated source is the English text, so the history reads the same whatever
    // translation is installed.
    QString kept = QString::fromUtf8(source);
    QString shown = QCoreApplication::translate("Accounts", source);
    for (const QString& arg : args) {
        // arg() fills the lowest-numbered placeholder left, so the args must come in the order %1,
        // %2, ... A translation may place them in another order and still get the right values.
        kept = kept.arg(arg);
        shown = shown.arg(arg);
    }
    return {kept, shown};
}

// Refuses what would be invisible or break a line when printed. Format characters include
// zero-width and text-direction marks; the line and paragraph separators have categories of their
// own and are named apart. Tabs and newlines are control characters, so they are refused even
// where spaces are allowed.
bool hasControlOrSpace(const QString& text, bool spacesAllowed) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            (!spacesAllowed && c.isSpace()))
            return true;
    return false;
}

// A default Result has the outcome Done and an empty message.
Accounts::Result done() {
    return {};
}

// Only builds the answer. A refusal that belongs in the history goes through recordedRefusal() or
// refusedSignIn().
Accounts::Result refused(const QString& why) {
    return {Accounts::Outcome::Refused, why};
}

// For input the caller can correct, as against Refused, which is about who is asking.
Accounts::Result badInput(const QString& why) {
    return {Accounts::Outcome::BadInput, why};
}

// Also the answer when a key cannot be generated or sealed, since those steps report failure as a
// null key or an empty box.
Accounts::Result noMemory() {
    return {
        Accounts::Outcome::Failed,
        QCoreApplication::translate("Accounts", "the password could not be hashed (no memory)")};
}

// Whoever makes a signed change must have opened their key at sign-in.
Accounts::Result noKey(const QString& userName) {
    // An account can be signed in without an opened key (see openKey), so each signed change tests
    // for the key and answers with this.
    return refused(QCoreApplication::translate(
                       "Accounts", "the signing key of %1 cannot be opened with the password: an "
                                   "admin must set a new password")
                       .arg(userName));
}

// Fills in what an account event says of the account after it, and signs it.
void signAccountEvent(ChainEvent& event, const Account& account, const SigningKey& by) {
    // The signature is taken over the event as it stands, so callers set subject, values and
    // credentials before this call. Anything set afterwards would not be in the signed bytes.
    event.roles = rolesText(account.roles);
    event.publicKey = account.publicKey;
    event.signature = by.sign(event.signedBytes());
}
} // namespace

// The store is held by reference and must outlive this object. An empty clock is allowed and means
// the system time.
Accounts::Accounts(ResultsStore& store, SignInPolicy policy, Clock clock)
    : m_store(store), m_policy(policy), m_clock(std::move(clock)) {}

void Accounts::prepareDecoy() {
    // Starts the making and drops the returned reference without waiting for the hash.
    decoyMaking();
}

QDateTime Accounts::now() const {
    // Converted to UTC whatever the given clock returns, because the result is both stored as text
    // and compared with lock times.
    return m_clock ? m_clock().toUTC() : QDateTime::currentDateTimeUtc();
}

Accounts::Result Accounts::storeFailed(const QString& error) const {
    return {
        Outcome::Failed,
        QCoreApplication::translate("Accounts", "the results store cannot be used: %1").arg(error)};
}

// `account` is to be used only when the result is ok; the other cases return before anything
// vouches for its contents.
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
    // A negative count is the store's sign of failure, with `error` set.
    const qint64 count = m_store.accountCount(error);
    if (count < 0)
        return std::nullopt;
    // Two levels for callers: an empty optional means the store could not answer, and only then
    // may the value inside be read. Taking a failure for false would open the store to everyone,
    // since no accounts means everything is allowed.
    return count > 0;
}

ChainEvent Accounts::eventBy(const std::optional<Account>& by, const QString& action,
                             const QString& subject) const {
    // With an account the event carries its user name and full name; without one, the login name
    // of the operating session stands in.
    ChainEvent event = by ? newChainEvent(action, by->userName, by->fullName)
                          : newChainEvent(action, operatorLoginName());
    // Set from this object's clock, so events and locks follow the same time even when a test
    // clock is given.
    event.recordedAt = now().toString(Qt::ISODateWithMs);
    event.subject = subject;
    return event;
}

Accounts::Result Accounts::refusedSignIn(const QString& userName, const char* why, bool counted,
                                         const QStringList& args, const SignatureAsked* asked) {
    // The history keeps the reason in English whatever the language; the
    // refusal says it in the operator's.
    const auto [kept, shown] = keptAndShown(why, args);
    // The name as typed (as much of it as a person types), and why; never
    // the password. A signature's refusal names the runs and the meaning.
    const QString typed = cutToChars(userName, kMaxTypedNameChars);
    // Made for nobody, since the name has not been proved to belong to whoever typed it. The typed
    // name is then put in as a claim.
    ChainEvent event = eventBy(
        std::nullopt, asked ? ChainEvent::kSignatureRefused : ChainEvent::kSignInRefused, typed);
    event.userName = typed;
    event.reason = kept;
    if (asked) {
        // For a signature the subject becomes the list of runs instead of the typed name, which
        // stays in userName.
        event.subject = runsText(asked->runIds);
        event.meaning = meaningName(asked->meaning);
    }
    QString error;
    const QDateTime at = now();
    // A counted failure hands the count, the possible lock and the event to the store in one call.
    // The end of the lock is worked out each time, and maxFailures goes along for deciding whether
    // it applies: with lockMinutes 15 it is 900 seconds from now. Widening to qint64 before
    // multiplying keeps large settings from overflowing an int.
    const bool recorded =
        counted ? m_store.countFailedSignIn(userName, m_policy.maxFailures,
                                            at.addSecs(qint64(m_policy.lockMinutes) * 60), &event,
                                            &error)
                : m_store.appendEvent(event, &error) == ResultsStore::Append::Added;
    if (!recorded)
        return storeFailed(error);
    return refused(shown);
}

Accounts::Result Accounts::recordedRefusal(ChainEvent event, const QString& kept,
                                           const Result& refusal) {
    // The event was taken by value, so the reason is added to a copy and the caller's event is
    // unchanged.
    event.reason = kept;
    QString error;
    if (m_store.appendEvent(event, &error) != ResultsStore::Append::Added)
        return storeFailed(error);
    return refusal;
}

Accounts::Result Accounts::signIn(const QString& userName, const QByteArray& password,
                                  Account* signedIn) {
    // No signature is asked for, so a refusal is recorded as a refused sign-in.
    return signInAs(userName, password, signedIn, nullptr);
}

Accounts::Result Accounts::signInAs(const QString& userName, const QByteArray& password,
                                    Account* signedIn, const SignatureAsked* asked) {
    // A known name waits for the decoy's making as an unknown one does, so
    // not even the first sign-in of a process tells them apart by its time.
    const QByteArray& decoy = decoyHash();
    Account account;
    QString error;
    switch (m_store.findAccount(userName, &account, &error)) {
    case ResultsStore::Lookup::Failed:
        return storeFailed(error);
    case ResultsStore::Lookup::Missing:
        // The result is dropped on purpose: the check is run for the time it takes. Even a
        // password equal to the decoy's text is refused on the next line.
        passwordMatches(decoy, password);
        return refusedSignIn(userName, kWrongNameOrPassword, false, {}, asked);
    case ResultsStore::Lookup::Found:
        break;
    }
    const QDateTime at = now();
    // The lock ends at the very instant lockedUntil names, since the comparison is strict.
    const bool locked = account.lockedUntil.isValid() && at < account.lockedUntil;
    // While locked, wrong passwords neither count nor lengthen the lock.
    if (!passwordMatches(account.passwordHash, password))
        return refusedSignIn(userName, kWrongNameOrPassword, !locked, {}, asked);
    // Reached only after the password matched, so this message may admit that the account exists.
    // Moving the test above the password check would tell anyone who tries a name. The right
    // password is not counted as a failure.
    if (locked)
        return refusedSignIn(
            userName,
            QT_TRANSLATE_NOOP("Accounts",
                              "the account is locked after %1 wrong passwords until %2 UTC"),
            false,
            {QString::number(m_policy.maxFailures),
             account.lockedUntil.toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
            asked);
    // Also after the password check, for the same reason as the lock.
    if (account.disabled)
        return refusedSignIn(userName, QT_TRANSLATE_NOOP("Accounts", "the account is disabled"),
                             false, {}, asked);
    // A lock time still set here has run out, as a running one returned above. The store is
    // written only when there is something to clear.
    if ((account.failedAttempts > 0 || account.lockedUntil.isValid()) &&
        !m_store.clearFailedSignIns(userName, &error))
        return storeFailed(error);
    // The copy read earlier is brought in line with the store, because it is what the caller
    // receives.
    account.failedAttempts = 0;
    account.lockedUntil = {};
    // Fails when a missing key cannot be made or stored, but not when an existing box stays shut.
    // `signedIn` is written only after this, so a failed sign-in leaves it untouched.
    if (const Result keyed = openKey(account, password); !keyed.ok())
        return keyed;
    *signedIn = account;
    return done();
}

// Works on the caller's copy of the account. A stored public key means there is a box to open; an
// empty one means the key pair is still to be made.
Accounts::Result Accounts::openKey(Account& account, const QByteArray& password) {
    if (!account.publicKey.isEmpty()) {
        // A box that does not open leaves the account unable to sign, not
        // unable to sign in: verify names what was changed behind its back.
        account.signingKey = SigningKey::open(account.secretBox, password);
        // A box may open and yet hold another pair. Its signatures would not verify against the
        // account's public key, so the key is dropped and the account counts as having none.
        if (account.signingKey && account.signingKey->publicKey() != account.publicKey)
            account.signingKey.reset();
        return done();
    }
    // An account made before signatures gets its key now, the password being
    // at hand, and signs its own key into the chain.
    const std::shared_ptr<const SigningKey> key = SigningKey::generate();
    // A failed generate() becomes an empty box, so one test covers both failures.
    const QByteArray box = key ? key->seal(password) : QByteArray();
    if (box.isEmpty())
        return noMemory();
    account.publicKey = key->publicKey();
    account.secretBox = box;
    // The account is both author and subject, and the event is signed with the new key itself, as
    // there is no earlier key to vouch for it.
    ChainEvent event = eventBy(account, ChainEvent::kKeyCreated, account.userName);
    event.credentials = accountCredentials(account.passwordHash, box);
    signAccountEvent(event, account, *key);
    QString error;
    // The key is attached to the account only once the store has taken it with its event; a key
    // that was not stored must not sign anything.
    if (m_store.setAccountKey(account.userName, account.publicKey, box, &event, &error)) {
        account.signingKey = key;
        return done();
    }
    // Another sign-in made its key meanwhile: open that one.
    Account now;
    // Reading the account again tells the two causes apart: a public key now present means another
    // sign-in won, while none means the write itself failed.
    if (m_store.findAccount(account.userName, &now, &error) != ResultsStore::Lookup::Found ||
        now.publicKey.isEmpty())
        return storeFailed(error);
    account.publicKey = now.publicKey;
    account.secretBox = now.secretBox;
    // Goes no deeper than one more call: the public key is no longer empty, so the first branch
    // returns.
    return openKey(account, password);
}

// Looks only at the account passed in, not at the store, so it reflects the roles and disabled
// flag as they were when that copy was read.
bool Accounts::allows(const Account& account, Action action) {
    return !account.disabled && rolesAllow(account.roles, action);
}

Accounts::Result Accounts::permit(const std::optional<Account>& who, Action action) {
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    // A store without accounts allows everything, even to nobody. An ok result therefore does not
    // prove that `who` is set, and callers that need an account test for it again.
    if (!*used)
        return done();
    // The disabled case comes before the roles because allows() is false for both, and the role
    // message would be wrong for a disabled account that holds the right one.
    std::pair<QString, QString> why;
    if (!who)
        why = keptAndShown(
            QT_TRANSLATE_NOOP("Accounts", "the store has accounts: sign in with --user to %1"),
            {actionName(action)});
    else if (who->disabled)
        why = keptAndShown(QT_TRANSLATE_NOOP("Accounts", "the account is disabled"));
    else if (!allows(*who, action))
        why = keptAndShown(
            QT_TRANSLATE_NOOP("Accounts", "the account %1 may not %2: that needs the role %3"),
            {who->userName, actionName(action), rolesText(rolesAllowing(action))});
    else
        return done();
    // Asked for and refused: the history keeps who asked (this login when
    // nobody signed in) and for what.
    return recordedRefusal(eventBy(who, ChainEvent::kActionRefused, actionName(action)), why.first,
                           refused(why.second));
}

// Returns the first problem found, already translated, for showing as it is.
QString Accounts::userNameProblem(const QString& userName) {
    if (userName.isEmpty())
        return QCoreApplication::translate("Accounts", "the user name is empty");
    // A size of 64 passes and 65 is refused.
    if (userName.size() > 64)
        return QCoreApplication::translate("Accounts",
                                           "the user name is longer than 64 characters");
    if (hasControlOrSpace(userName, false) || userName.contains(QLatin1Char(',')))
        return QCoreApplication::translate(
            "Accounts", "a user name holds no spaces, commas or control characters");
    return {};
}

// A name of blanks alone counts as empty. Inner spaces are allowed, and add() trims the ends
// before storing.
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

// Runs from cheap to costly: permission, then input, then hashing and key making, then the store.
// Nothing is written before the last step.
Accounts::Result Accounts::add(const std::optional<Account>& by, const QString& userName,
                               const QString& fullName, Roles roles, const QByteArray& password) {
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    // Only what was true at this moment. It is passed on to addAccount(), which answers NotFirst
    // if another account got in between.
    const bool first = !*used;
    if (!first) {
        if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
            return allowed;
    } else if (!roles.testFlag(Role::Admin)) {
        // Without an admin nobody could pass permit() for ManageAccounts afterwards, so no further
        // account could be made.
        return refused(QCoreApplication::translate(
            "Accounts", "the first account of a store must hold the role admin"));
    }
    // The list is in the order the problems are reported; the first that is not empty ends the
    // call.
    for (const QString& problem :
         {userNameProblem(userName), fullNameProblem(fullName), passwordProblem(password)})
        if (!problem.isEmpty())
            return badInput(problem);
    // Matters for later accounts, as the first one has already been shown to hold admin.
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
    // permit() checks roles, not the key, so an admin whose box did not open gets this far and is
    // stopped here.
    if (!first && (!by || !by->signingKey))
        return noKey(by ? by->userName : QString());
    // The new account's key is sealed under its own password. The opened key is not put into
    // `account`; it is gone when this call returns.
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
    // Taking by->signingKey is sound here because the test above has returned for a later account
    // without one. The event carries the new account's public key but, after the first, the
    // admin's signature.
    signAccountEvent(event, account, first ? *key : *by->signingKey);
    switch (m_store.addAccount(account, first, &event, &error)) {
    case ResultsStore::AddAccount::Added:
        return done();
    // A taken name is learned from the store at the moment of adding, so two people adding the
    // same name cannot both succeed on an earlier look.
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
    // permit() lets nobody through on an empty store, and there no account can have this name.
    // From here on `by` is set.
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
    // Already in the state asked for: no write and no event, so the history holds real changes
    // only. This comes before the key test, as nothing needs signing.
    if (account.disabled == disabled)
        return done();
    if (!by->signingKey)
        return noKey(by->userName);
    ChainEvent event = eventBy(
        by, disabled ? ChainEvent::kAccountDisabled : ChainEvent::kAccountEnabled, userName);
    // `account` still holds the state before the change, which is why the old value is read from
    // it and the new one from the argument.
    event.oldValue = account.disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    event.newValue = disabled ? QStringLiteral("disabled") : QStringLiteral("enabled");
    signAccountEvent(event, account, *by->signingKey);
    if (!m_store.setAccountDisabled(userName, disabled, &event, &error))
        return storeFailed(error);
    return done();
}

Accounts::Result Accounts::trustStation(const std::optional<Account>& by, const QString& host,
                                        const QString& port, const QString& publicKey) {
    if (const Result allowed = permit(by, Action::ManageAccounts); !allowed.ok())
        return allowed;
    if (!by)
        return refused(QCoreApplication::translate(
            "Accounts", "a station's key is registered by an admin, and the store has no accounts"));
    if (!by->signingKey)
        return noKey(by->userName);
    // A key whose fingerprint comes out empty is treated as no key at all.
    if (host.isEmpty() || port.isEmpty() || keyFingerprint(publicKey).isEmpty())
        return badInput(QCoreApplication::translate("Accounts", "no station key is named"));
    ChainEvent event = eventBy(by, ChainEvent::kStationTrusted, host);
    event.newValue = port;
    event.publicKey = publicKey;
    // Signed directly and not through signAccountEvent(), which would replace the station's public
    // key with an account's.
    event.signature = by->signingKey->sign(event.signedBytes());
    QString error;
    if (m_store.appendEvent(event, &error) != ResultsStore::Append::Added)
        return storeFailed(error);
    return done();
}

Accounts::Result Accounts::changePassword(const std::optional<Account>& by, const QString& userName,
                                          const QByteArray& password) {
    // A disabled account does not count as changing its own password; it falls to permit(), which
    // refuses and records it.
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
    // Needed even for one's own password: the opened key is what gets sealed again, and it signs
    // the event. Whoever could not open theirs depends on another admin.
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
    // Unchanged when the password is one's own, new when an admin set it.
    account.publicKey = key->publicKey();
    ChainEvent event = eventBy(by, ChainEvent::kPasswordChanged, userName);
    event.credentials = accountCredentials(account.passwordHash, account.secretBox);
    signAccountEvent(event, account, *by->signingKey);
    // Hash, public key and box go in together. The box opens only with the password the hash was
    // made from, so storing one without the other would leave the account unable to sign.
    if (!m_store.setAccountPassword(userName, account.passwordHash, account.publicKey,
                                    account.secretBox, &event, &error))
        return storeFailed(error);
    return done();
}

// Changes nothing, so it makes no event and works for an admin without an opened key.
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
    // Emptied first, so no early return leaves the caller with signatures from a former call.
    signatures.clear();
    QString error;
    const std::optional<bool> used = inUse(&error);
    if (!used)
        return storeFailed(error);
    // Unlike permit(), an empty store is a refusal here, since a signature must belong to an
    // account.
    if (!*used)
        return refused(
            QCoreApplication::translate("Accounts", "signing needs accounts: the store has none"));
    // A run chosen twice (typed twice, or in two selections) is one signature.
    QStringList runs = runIds;
    // Keeps the first of each and the order: R1, R2, R1 becomes R1, R2.
    runs.removeDuplicates();
    const SignatureAsked asked{meaning, runs};
    // The password again, every time.
    Account signer;
    // A full sign-in, so wrong passwords typed while signing count towards the lock as well.
    if (const Result in = signInAs(userName, password, &signer, &asked); !in.ok())
        return in;
    QString kept;
    const Result checked = checkSignature(signer, meaning, reason, runs, signatures, kept);
    // Success and store failure go straight back; only a refusal or bad input is written to the
    // history below.
    if (checked.outcome != Outcome::Refused && checked.outcome != Outcome::BadInput)
        return checked;
    // One bad run refuses the whole request: signatures already made for the runs before it are
    // dropped.
    signatures.clear();
    ChainEvent event = eventBy(signer, ChainEvent::kSignatureRefused, runsText(runs));
    event.meaning = meaningName(meaning);
    return recordedRefusal(event, kept, checked);
}

// Tests what needs no store first, then goes through the runs one by one, making a signature as
// each passes. It records nothing itself; sign() does that with `kept`.
Accounts::Result Accounts::checkSignature(const Account& signer, Meaning meaning,
                                          const QString& reason, const QStringList& runIds,
                                          std::vector<ChainEvent>& signatures, QString& kept) {
    // Leaves the English text in `kept` and returns the translated one, so the two always describe
    // the same refusal.
    const auto no = [&kept](Outcome outcome, const char* source, const QStringList& args = {}) {
        const auto [english, shown] = keptAndShown(source, args);
        kept = english;
        return Result{outcome, shown};
    };
    if (!allows(signer, Action::SignRuns))
        return no(
            Outcome::Refused,
            QT_TRANSLATE_NOOP("Accounts", "the account %1 may not %2: that needs the role %3"),
            {signer.userName, actionName(Action::SignRuns),
             rolesText(rolesAllowing(Action::SignRuns))});
    if (!signer.signingKey)
        return no(Outcome::Refused,
                  QT_TRANSLATE_NOOP("Accounts", "the signing key of %1 cannot be opened with the "
                                                "password: an admin must set a new password"),
                  {signer.userName});
    // The trimmed text is what is tested and what is signed, so a reason of blanks alone counts as
    // none.
    const QString why = reason.trimmed();
    if (meaning == Meaning::Rejected && why.isEmpty())
        return no(Outcome::BadInput, QT_TRANSLATE_NOOP("Accounts", "a rejection needs a reason"));
    // Counted in characters, not UTF-16 units: 2000 pass and 2001 are refused.
    if (charCount(why) > kMaxReasonChars)
        return no(Outcome::BadInput,
                  QT_TRANSLATE_NOOP("Accounts", "the reason is longer than %1 characters (%2)"),
                  {QString::number(kMaxReasonChars), QString::number(charCount(why))});
    // Spaces are fine, but a reason must be a single line, as a newline is a control character.
    if (hasControlOrSpace(why, true))
        return no(Outcome::BadInput,
                  QT_TRANSLATE_NOOP("Accounts", "the reason holds a control character"));
    if (runIds.isEmpty())
        return no(Outcome::BadInput, QT_TRANSLATE_NOOP("Accounts", "no run to sign"));
    QString error;
    for (const QString& runId : runIds) {
        QStringList involved;
        switch (m_store.peopleOfRun(runId, involved, &error)) {
        case ResultsStore::Lookup::Failed:
            return storeFailed(error);
        case ResultsStore::Lookup::Missing:
            return no(Outcome::BadInput, QT_TRANSLATE_NOOP("Accounts", "there is no run %1"),
                      {runId});
        case ResultsStore::Lookup::Found:
            break;
        }
        // An exact, case-sensitive match on the user name; one such run ends the request.
        if (involved.contains(signer.userName))
            return no(Outcome::Refused,
                      QT_TRANSLATE_NOOP("Accounts", "%1 measured or corrected the run %2: nobody "
                                                    "signs their own work"),
                      {signer.userName, runId});
        const std::optional<RunRecord> run = m_store.find(runId, &error);
        // No run and no error text means the run is missing; an error text means the store failed.
        if (!run)
            return error.isEmpty() ? no(Outcome::BadInput,
                                        QT_TRANSLATE_NOOP("Accounts", "there is no run %1"), {runId})
                                   : storeFailed(error);
        // A corrected run's figures are replaced: the correction is what may
        // be released.
        if (meaning == Meaning::Approved) {
            // Asked only for an approval, so a corrected run can still be reviewed or rejected.
            RunFilter corrections;
            corrections.corrects = runId;
            QStringList correctedBy;
            if (!m_store.select(
                    corrections,
                    [&correctedBy](const RunRecord& run) {
                        correctedBy << run.runId;
                        return true;
                    },
                    &error))
                return storeFailed(error);
            if (!correctedBy.isEmpty())
                return no(Outcome::Refused,
                          QT_TRANSLATE_NOOP("Accounts", "the run %1 is corrected by the run %2: "
                                                        "approve the correction instead"),
                          {runId, correctedBy.join(QStringLiteral(", "))});
        }
        // Passing over a failed check is a decision someone answers for.
        if (meaning != Meaning::Rejected && why.isEmpty()) {
            // Every failed check is gathered before refusing, so the signer sees all their names
            // at once. A given reason skips this block.
            QStringList failed;
            for (const RunCheck& check : run->checks)
                if (!check.ok)
                    failed << check.name;
            if (!failed.isEmpty())
                return no(Outcome::BadInput,
                          QT_TRANSLATE_NOOP("Accounts", "the run %1 failed the checks %2: a "
                                                        "review or approval of it needs a reason"),
                          {runId, failed.join(QStringLiteral(", "))});
        }
        ChainEvent event = eventBy(signer, ChainEvent::kSignature, runId);
        // eventBy() put the run into the subject; a signature names it in runId instead.
        event.subject.clear();
        event.runId = runId;
        // The hash of the run as just read goes into the event, which ties the signature to that
        // content and not just to the run's name.
        event.runHash = run->hash;
        event.meaning = meaningName(meaning);
        event.reason = why;
        // Signed last, once the fields above are set, because the signature covers the bytes of
        // the event as it is now.
        event.signature = signer.signingKey->sign(event.signedBytes());
        signatures.push_back(event);
    }
    return done();
}
