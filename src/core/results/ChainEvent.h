// Something that happened to the results rather than a run: a signature on
// a run, or a change of a setting every result depends on, of an account, a
// tube deletion, a refused sign-in. Events are rows of the same history as
// the runs: each carries the SHA-256 of its own content chained with the row
// before it, whichever kind that row is, so verify() finds an event changed,
// removed or forged as it finds a run.
//
// A signature names one run; signing several runs at once makes one event
// for each, alike but for the run.
#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

struct ChainEvent {
    QString eventId;    // a UUID
    QString recordedAt; // UTC, ISO 8601 with milliseconds ("...Z")
    QString host;       // where it was done
    QString action;     // see the k… names below
    QString userName;   // who did it: the account, or the login name where nobody signs in;
                        // for a refused sign-in, the name typed
    QString fullName;   // the account's full name, as signatures print it
    QString subject;    // what it was done to: a profile key, an account, a tube
    QString runId;      // a signature's run
    QString meaning;    // a signature's meaning: reviewed, approved or rejected
    QString reason;
    QString oldValue;
    QString newValue;
    // What makes signatures checkable (empty in events made before them, and
    // in events nobody signs: settings, tube deletions, refused sign-ins).
    QString roles;        // an account event: the account's roles after it
    QString publicKey;    // an account event: the account's public key after it (Base64)
    QString credentials;  // an account event: accountCredentials() of the account after it
    QString runHash;      // a signature: the hash of the run's row it signs
    QString signature;    // Ed25519 by `userName`'s key over signedBytes() (Base64)
    QString previousHash; // set by the store
    QString hash;         // set by the store

    static inline const QString kSignature = QStringLiteral("signature");
    static inline const QString kSetting = QStringLiteral("setting");
    static inline const QString kAccountAdded = QStringLiteral("account-added");
    static inline const QString kAccountDisabled = QStringLiteral("account-disabled");
    static inline const QString kAccountEnabled = QStringLiteral("account-enabled");
    static inline const QString kPasswordChanged = QStringLiteral("password-changed");
    static inline const QString kTubeDeleted = QStringLiteral("tube-deleted");
    static inline const QString kSignInRefused = QStringLiteral("sign-in-refused");
    // A signature asked for and not given: `subject` the runs, `meaning` the
    // one asked, `reason` why not.
    static inline const QString kSignatureRefused = QStringLiteral("signature-refused");
    // Something an account asked to do and may not: `subject` the action.
    static inline const QString kActionRefused = QStringLiteral("action-refused");
    // An account made before signatures gets its key pair at its next sign-in.
    static inline const QString kKeyCreated = QStringLiteral("key-created");
    // The first signed row of a store: from here on every signature and
    // account event must carry its signer's signature.
    static inline const QString kSignedRecords = QStringLiteral("signed-records-begin");
    // An admin registers a station's key: `subject` the station's host,
    // `newValue` its port, `publicKey` the station's key.
    static inline const QString kStationTrusted = QStringLiteral("station-trusted");
    // The first run signed by its station: from here on every run recorded
    // by a station must carry its station's signature.
    static inline const QString kSignedRuns = QStringLiteral("signed-runs-begin");

    // Whether the action is one of an account's changes (signed by whoever made it).
    static bool isAccountChange(const QString& action);
    // Whether events of the action carry their maker's signature.
    static bool isSigned(const QString& action) {
        return action == kSignature || action == kStationTrusted || isAccountChange(action);
    }

    // The columns in order; value() and setValue() address them by these names.
    static const QStringList& fieldNames();
    // The columns the events table had first; the others came with signatures.
    static const QStringList& firstFieldNames();
    QString value(const QString& field) const;
    void setValue(const QString& field, const QString& value);

    // The hashed text: every field but the two hashes, in field order, each
    // as `name=LENGTH:BYTES\n` (UTF-8, LENGTH its bytes in decimal) - the
    // form of a run's text, whose first field has another name.
    // The fields that came with signatures are in the text only when they
    // hold something, so the events recorded before them keep their hashes.
    QByteArray canonicalBytes() const;
    // What the signature covers: the hashed text without the signature, after
    // a line naming what it is (so these bytes never pass for another kind).
    // It binds the event id, the run and its row's hash, the meaning, the
    // reason, the signer and the time, and an account change's account,
    // roles, key and credentials: a signature cut off one row fits no other.
    QByteArray signedBytes() const;
    // SHA-256 (hex) of the previous row's hash and this event's text.
    QString chainHash(const QString& previous) const;

    // One JSON object (one line) with every field, and back.
    QByteArray toJson() const;
    static std::optional<ChainEvent> fromJson(const QByteArray& json);

    bool operator==(const ChainEvent&) const = default;
};

Q_DECLARE_METATYPE(ChainEvent)

// A new event of this action, by `userName`, now, on this host.
ChainEvent newChainEvent(const QString& action, const QString& userName,
                         const QString& fullName = QString());

// What an account event's `credentials` says of the account's password hash
// and sealed secret key: SHA-256 (hex) of both, so that one swapped in the
// accounts table shows against the chain.
QString accountCredentials(const QByteArray& passwordHash, const QByteArray& secretBox);

// What a signature means, as recorded and as the tools take it.
enum class Meaning { Reviewed, Approved, Rejected };
QString meaningName(Meaning meaning);
std::optional<Meaning> meaningFromName(const QString& name);

// A run's review, from its signatures: the meaning of the newest one, and
// who approved it and when while that is an approval.
struct ReviewState {
    QString state = QStringLiteral("unreviewed"); // unreviewed, reviewed, approved, rejected
    QString approvedBy;                           // the signer's user name
    QString approvedAt;                           // UTC, ISO 8601
    bool corrected = false;                       // a later run corrects it

    bool operator==(const ReviewState&) const = default;
};
// The review states, in the order the results window offers them.
const QStringList& reviewStateNames();
