/*
 * Turns events into the texts that are signed and hashed, and into JSON and back. One table,
 * fields(), ties each column name to its member, and lookup, text and JSON all walk it. The
 * signature is made over signedBytes() and is itself part of canonicalBytes(), so it has to be
 * filled in before chainHash() is taken. Names and order in the table go into both texts: changing
 * either changes the hashes of events already recorded.
 */
#include "core/results/ChainEvent.h"

#include "core/results/RunRecord.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace {
using Member = QString ChainEvent::*;
struct Field {
    const char* name;
    Member member;
    bool later = false; // came with signatures: in the hashed text only when not empty
};

// A field added here needs `later` set. Otherwise its empty value would add a `name=0:` line to
// the text of older events, and fromJson() would refuse entries that lack it.
const std::vector<Field>& fields() {
    static const std::vector<Field> list = {
        {"event_id", &ChainEvent::eventId},
        {"recorded_at", &ChainEvent::recordedAt},
        {"host", &ChainEvent::host},
        {"action", &ChainEvent::action},
        {"user_name", &ChainEvent::userName},
        {"full_name", &ChainEvent::fullName},
        {"subject", &ChainEvent::subject},
        {"run_id", &ChainEvent::runId},
        {"meaning", &ChainEvent::meaning},
        {"reason", &ChainEvent::reason},
        {"old_value", &ChainEvent::oldValue},
        {"new_value", &ChainEvent::newValue},
        {"roles", &ChainEvent::roles, true},
        {"public_key", &ChainEvent::publicKey, true},
        {"credentials", &ChainEvent::credentials, true},
        {"run_hash", &ChainEvent::runHash, true},
        {"signature", &ChainEvent::signature, true},
        {"previous_hash", &ChainEvent::previousHash},
        {"hash", &ChainEvent::hash},
    };
    return list;
}

// An unknown name gives a null member pointer, which value() and setValue() test before use.
Member memberOf(const QString& name) {
    for (const Field& f : fields())
        if (name == QLatin1String(f.name))
            return f.member;
    return nullptr;
}
} // namespace

const QStringList& ChainEvent::fieldNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const Field& f : fields())
            n << QLatin1String(f.name);
        return n;
    }();
    return names;
}

// Leaves out the `later` fields but keeps the two hashes, in table order.
const QStringList& ChainEvent::firstFieldNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const Field& f : fields())
            if (!f.later)
                n << QLatin1String(f.name);
        return n;
    }();
    return names;
}

// isSigned() builds on this, so an action added here also counts as one that carries a signature.
bool ChainEvent::isAccountChange(const QString& action) {
    return action == kAccountAdded || action == kAccountDisabled || action == kAccountEnabled ||
           action == kPasswordChanged || action == kKeyCreated;
}

// An unknown field reads as empty, just like a known field that holds nothing.
QString ChainEvent::value(const QString& field) const {
    const Member member = memberOf(field);
    return member ? this->*member : QString();
}

void ChainEvent::setValue(const QString& field, const QString& value) {
    if (const Member member = memberOf(field))
        this->*member = value;
}

namespace {
QByteArray eventText(const ChainEvent& event, bool withSignature) {
    QByteArray text;
    text.reserve(512);
    for (const Field& f : fields()) {
        // A hash cannot cover itself, and the previous one enters through chainHash() instead.
        if (f.member == &ChainEvent::previousHash || f.member == &ChainEvent::hash ||
            (!withSignature && f.member == &ChainEvent::signature))
            continue;
        // Only later fields vanish when empty; an empty `reason` still gives `reason=0:`.
        if (f.later && (event.*f.member).isEmpty())
            continue;
        // Converted first, because the length counts UTF-8 bytes, not characters: a user name
        // "zoé" gives `user_name=4:zoé`. With the length in front, a value holding a newline or
        // `=` cannot pass for another field.
        const QByteArray bytes = (event.*f.member).toUtf8();
        text += f.name;
        text += '=';
        text += QByteArray::number(bytes.size());
        text += ':';
        text += bytes;
        text += '\n';
    }
    return text;
}
} // namespace

QByteArray ChainEvent::canonicalBytes() const {
    return eventText(*this, true);
}

// The signature field is left out because it is made from these bytes, so the result is the same
// before and after signing.
QByteArray ChainEvent::signedBytes() const {
    return QByteArrayLiteral("zelv signed event 1\n") + eventText(*this, false);
}

// The lengths fix where each part ends, so bytes moved from one part to the other change the text.
// "ab" and "c" give `password_hash=2:ab` and `secret_box=1:c`, each on its own line.
QString accountCredentials(const QByteArray& passwordHash, const QByteArray& secretBox) {
    QByteArray text = "password_hash=" + QByteArray::number(passwordHash.size()) + ':' +
                      passwordHash + "\nsecret_box=" + QByteArray::number(secretBox.size()) + ':' +
                      secretBox + '\n';
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// Uses the runs' own chaining function, so that events and runs can follow each other in one
// chain.
QString ChainEvent::chainHash(const QString& previous) const {
    return RunRecord::chainHash(previous, canonicalBytes());
}

// Empty fields are written too, as fromJson() insists on the first ones. QJsonObject sorts its
// keys, so the order here is not that of the hashed text.
QByteArray ChainEvent::toJson() const {
    QJsonObject object;
    for (const Field& f : fields())
        object.insert(QLatin1String(f.name), this->*f.member);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives none on a syntax error, on anything but an object, when a first field is missing, or when
// a field is not a string. Members not in the table are ignored, and the hashes are taken as they
// stand, without recomputing them.
std::optional<ChainEvent> ChainEvent::fromJson(const QByteArray& json) {
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    ChainEvent event;
    for (const Field& f : fields()) {
        const QJsonValue value = object.value(QLatin1String(f.name));
        // Entries an earlier program left in an outbox lack the later fields.
        if (f.later && value.isUndefined())
            continue;
        if (!value.isString())
            return std::nullopt;
        event.*f.member = value.toString();
    }
    return event;
}

// Fills in only who, when, where and what; the subject, the signature and the hashes stay empty
// for later steps.
ChainEvent newChainEvent(const QString& action, const QString& userName, const QString& fullName) {
    ChainEvent event;
    event.eventId = newRunId();
    event.recordedAt = utcNowText();
    event.host = QSysInfo::machineHostName();
    event.action = action;
    event.userName = userName;
    event.fullName = fullName;
    return event;
}

// The empty text is reached only by a value outside the enumerators.
QString meaningName(Meaning meaning) {
    switch (meaning) {
    case Meaning::Reviewed:
        return QStringLiteral("reviewed");
    case Meaning::Approved:
        return QStringLiteral("approved");
    case Meaning::Rejected:
        return QStringLiteral("rejected");
    }
    return {};
}

// Compares through meaningName(), so both directions share one spelling. The match is exact:
// "Approved" gives none. A new meaning must also join this list.
std::optional<Meaning> meaningFromName(const QString& name) {
    for (const Meaning m : {Meaning::Reviewed, Meaning::Approved, Meaning::Rejected})
        if (name == meaningName(m))
            return m;
    return std::nullopt;
}

// The names after "unreviewed" are spelled as meaningName() gives them.
const QStringList& reviewStateNames() {
    static const QStringList names = {QStringLiteral("unreviewed"), QStringLiteral("reviewed"),
                                      QStringLiteral("approved"), QStringLiteral("rejected")};
    return names;
}
