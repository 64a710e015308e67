// Signing in and what a signed-in person may do, on the accounts of one
// results store. A store without accounts is used as it always was: nobody
// signs in and everything is allowed. From its first account on (which must
// be an admin), every action needs a signed-in account whose roles allow it.
//
// A refusal never tells whether a user name exists: an unknown name and a
// wrong password get the same answer, and that an account is locked or
// disabled is said only to someone who typed its password. Wrong passwords
// in a row lock the account for a while (SignInPolicy); the time comes from
// the clock given, so a lock and its end can be shown without waiting.
//
// Every refusal on a store with accounts is an event of its history: a
// refused sign-in (the name as typed, cut to kMaxTypedNameChars), a refused
// signature (the runs, the meaning asked and why) and a refused action (the
// action and why); never the password typed.
#pragma once

#include "core/accounts/Account.h"
#include "core/accounts/Roles.h"
#include "core/accounts/SignInPolicy.h"
#include "core/results/ChainEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class ResultsStore;

class Accounts {
public:
    using Clock = std::function<QDateTime()>; // UTC

    explicit Accounts(ResultsStore& store, SignInPolicy policy = {}, Clock clock = {});

    // A refused sign-in keeps at most this much of the name typed.
    static constexpr qsizetype kMaxTypedNameChars = 256;
    // A signature's reason holds at most this many characters.
    static constexpr qsizetype kMaxReasonChars = 2000;

    // An unknown name's password is checked against a decoy hash, so it takes
    // as long as a known name's. Making that hash takes as long as checking
    // one: it is made once per process, on a thread of its own, from this
    // call on - which whoever asks for a password makes first, so the hash
    // is made while the password is typed - and every sign-in waits for it
    // before it asks the store anything, so no sign-in, the first included,
    // pays for its making more than another. (A sign-in without this call
    // makes it then, whatever the name.) Programs that never sign in never
    // make it.
    static void prepareDecoy();

    enum class Outcome {
        Done,
        Refused,  // the sign-in was refused, or the account may not do this
        BadInput, // a name, role or password that cannot be used
        Failed,   // the store could not be used
    };
    struct Result {
        Outcome outcome = Outcome::Done;
        QString message; // why, when not done
        bool ok() const { return outcome == Outcome::Done; }
    };

    // Whether anyone must sign in: the store has accounts. None (error set)
    // when the store cannot say.
    std::optional<bool> inUse(QString* error);

    // Checks the name and password; on success `signedIn` is the account,
    // with its signing key opened (or, for an account made before
    // signatures, made and signed into the chain).
    Result signIn(const QString& userName, const QByteArray& password, Account* signedIn);

    // Whether the account may do the action now: enabled and holding a role
    // that allows it.
    static bool allows(const Account& account, Action action);
    // Whether `who` (the signed-in account, or nobody) may do the action on
    // this store.
    Result permit(const std::optional<Account>& who, Action action);

    // The account changes, each done by `by` (nobody only for the first) and
    // signed with the key `by` opened at sign-in.
    Result add(const std::optional<Account>& by, const QString& userName, const QString& fullName,
               Roles roles, const QByteArray& password);
    Result setDisabled(const std::optional<Account>& by, const QString& userName, bool disabled);
    // An admin sets anyone's password; everyone else only their own.
    Result changePassword(const std::optional<Account>& by, const QString& userName,
                          const QByteArray& password);
    Result list(const std::optional<Account>& by, std::vector<Account>& accounts);
    // An admin registers the key a station (host and port) signs its runs
    // with: a kStationTrusted event signed with the admin's key.
    Result trustStation(const std::optional<Account>& by, const QString& host, const QString& port,
                        const QString& publicKey);

    // Why a user name or full name cannot be used; empty when it can.
    static QString userNameProblem(const QString& userName);
    static QString fullNameProblem(const QString& fullName);

    // A signature of each run by `userName`, who gives their password again:
    // refused unless the password is right, the account may sign, and the
    // signer neither measured nor corrected any of the runs. A rejection
    // needs a reason, and so does a review or approval of a run that failed
    // a check (the refusal names the run and its failed checks). A run that a
    // later run corrects is not approved (the refusal names the correction).
    // A reason holds at most kMaxReasonChars. A run named twice is signed
    // once. The signatures are made, not added: the caller adds them to the
    // store, or to the outbox when the store may be away.
    Result sign(const QString& userName, const QByteArray& password, Meaning meaning,
                const QString& reason, const QStringList& runIds,
                std::vector<ChainEvent>& signatures);

private:
    // What a signature asked for: the refusal's event names it.
    struct SignatureAsked {
        Meaning meaning;
        QStringList runIds;
    };
    // signIn(); a refusal is recorded as a refused signature when `asked`.
    Result signInAs(const QString& userName, const QByteArray& password, Account* signedIn,
                    const SignatureAsked* asked);
    // The checks of a signature after its password; `kept` is the refusal in
    // English, as the history keeps it.
    Result checkSignature(const Account& signer, Meaning meaning, const QString& reason,
                          const QStringList& runIds, std::vector<ChainEvent>& signatures,
                          QString& kept);
    // The refusal recorded as an event of `action` (a refused signature or
    // action), then returned; a store that cannot record it fails instead.
    Result recordedRefusal(ChainEvent event, const QString& kept, const Result& refusal);
    // An event of `action` by `by` (by this login where nobody signs in), now.
    ChainEvent eventBy(const std::optional<Account>& by, const QString& action,
                       const QString& subject) const;
    // A sign-in refused for `why`, recorded in the history (in English,
    // whatever the language) and refused with `shown`, the same reason in the
    // operator's language; `counted` when it counts towards the lock.
    // `why` is a translatable text whose %1, %2, ... are `args`.
    Result refusedSignIn(const QString& userName, const char* why, bool counted,
                         const QStringList& args = {}, const SignatureAsked* asked = nullptr);
    QDateTime now() const;
    // Opens the account's signing key with its password, or makes it.
    Result openKey(Account& account, const QByteArray& password);
    Result storeFailed(const QString& error) const;
    // The account a change is made to; an unknown name is bad input.
    Result existing(const QString& userName, Account& account);

    ResultsStore& m_store;
    SignInPolicy m_policy;
    Clock m_clock;
};
