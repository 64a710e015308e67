/*
 * One static table, fields(), drives this code: it ties each column name to the member behind it
 * and fixes the order in which values are listed, written as JSON and fed to the hash. value(),
 * setValue() and storedValue() look a column up in it by name, while toJson() and fromJson() walk
 * it. For the hash, storedValue() feeds canonicalBytes(), whose text goes to chainHash(); the
 * station signature covers the same text plus the station's key. Renaming, moving or adding a
 * hashed column therefore changes the hashes computed for rows already recorded.
 */
#include "core/results/RunRecord.h"

#include "core/platform/LoginName.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
enum class Kind { Text, Int, Bool, Number, Warmup, Timed, Checks };

// One column and the member behind it.
struct Field {
    // Points to a string literal, so it stays valid as long as the table does.
    const char* name;
    Kind kind;
    // At most one of the three member pointers is set, as kind tells. The other kinds leave them
    // null, and the switches on kind reach those members directly.
    QString RunRecord::*text = nullptr;                // Text
    int RunRecord::*integer = nullptr;                 // Int
    std::optional<float> RunRecord::*number = nullptr; // Number
    int index = 0;                                     // the flow time's index for Warmup and Timed
};

Field text(const char* name, QString RunRecord::*member) {
    return {name, Kind::Text, member};
}
Field integer(const char* name, int RunRecord::*member) {
    return {name, Kind::Int, nullptr, member};
}
Field number(const char* name, std::optional<float> RunRecord::*member) {
    return {name, Kind::Number, nullptr, nullptr, member};
}

// Built on the first call and kept until the program ends, so the pointers findField() hands out
// stay valid.
const std::vector<Field>& fields() {
    static const std::vector<Field> list = [] {
        std::vector<Field> f = {
            text("run_id", &RunRecord::runId),    text("recorded_at", &RunRecord::recordedAt),
            text("host", &RunRecord::host),       text("port", &RunRecord::port),
            integer("unit", &RunRecord::unit),    integer("method", &RunRecord::method),
            text("mode", &RunRecord::mode),       text("tube", &RunRecord::tube),
            text("sample", &RunRecord::sample),   number("blank_time", &RunRecord::blankTime),
            number("weight", &RunRecord::weight),
        };
        // The loops below index both arrays up to kMaxTimes, so raising that constant needs more
        // names here, or they would read past the end.
        static const char* warmupNames[] = {"w1", "w2", "w3", "w4", "w5"};
        static const char* timedNames[] = {"t1", "t2", "t3", "t4", "t5"};
        for (int i = 0; i < RunRecord::kMaxTimes; ++i)
            f.push_back({warmupNames[i], Kind::Warmup, nullptr, nullptr, nullptr, i});
        for (int i = 0; i < RunRecord::kMaxTimes; ++i)
            f.push_back({timedNames[i], Kind::Timed, nullptr, nullptr, nullptr, i});
        const std::vector<Field> rest = {
            number("average", &RunRecord::average),
            number("relative_viscosity", &RunRecord::relativeViscosity),
            number("result", &RunRecord::result),
            number("k_value", &RunRecord::kValue),
            number("polymerisation", &RunRecord::polymerisation),
            text("end_reason", &RunRecord::endReason),
            text("report_file", &RunRecord::reportFile),
            text("report_minute", &RunRecord::reportMinute),
            text("program_version", &RunRecord::programVersion),
            text("operator", &RunRecord::operatorName),
            {"imported", Kind::Bool},
            text("corrects", &RunRecord::corrects),
            text("correction_reason", &RunRecord::correctionReason),
            {"checks", Kind::Checks},
            text("previous_hash", &RunRecord::previousHash),
            text("hash", &RunRecord::hash),
        };
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }();
    return list;
}

// An unknown name gives null, which value() turns into an invalid QVariant and setValue() ignores.
const Field* findField(const QString& name) {
    for (const Field& f : fields())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// A flow time of the list, or none past its end.
std::optional<float> flowTime(const RunRecord& r, const Field& f) {
    const std::vector<float>& list = f.kind == Kind::Warmup ? r.warmups : r.times;
    return std::size_t(f.index) < list.size() ? std::optional<float>(list[std::size_t(f.index)])
                                              : std::nullopt;
}

QVariant fieldValue(const RunRecord& r, const Field& f) {
    switch (f.kind) {
    case Kind::Text:
        return r.*f.text;
    case Kind::Int:
        return r.*f.integer;
    case Kind::Bool:
        // As an int, so that the first form of the hashed text holds 1 or 0 and not the words true
        // or false.
        return r.imported ? 1 : 0;
    case Kind::Number:
        // An empty number becomes an invalid QVariant, which keeps it apart from a measured 0.
        return r.*f.number ? QVariant(*(r.*f.number)) : QVariant();
    case Kind::Warmup:
    case Kind::Timed: {
        const std::optional<float> time = flowTime(r, f);
        return time ? QVariant(*time) : QVariant();
    }
    case Kind::Checks:
        return checksToJson(r.checks);
    }
    return {};
}

// A JSON string as Qt's own writer escapes it. Printable ASCII, which is
// nearly every field, goes in as it is without building a document for it.
void appendJsonString(QByteArray& json, const QString& text) {
    // Each character that passes is a single ASCII byte, which is what lets the loop below narrow
    // it to char without loss.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    });
    if (!plain) {
        // The text goes through a one-element array because a QJsonDocument cannot be a bare
        // string: a"b is written as ["a\"b"], and cutting the brackets leaves "a\"b".
        json += QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
        return;
    }
    json += '"';
    for (const QChar c : text)
        json += char(c.unicode());
    json += '"';
}

void appendJsonNumber(QByteArray& json, const std::optional<float>& value) {
    if (!value) {
        json += "null";
        return;
    }
    char buffer[32];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // float: 0.1f gives 0.1, not 0.10000000149011612. Such a text fits well within the 32
    // characters.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value);
    json.append(buffer, error == std::errc() ? end - buffer : 0);
}

std::optional<float> numberFrom(const QVariant& value) {
    // Has to come before the conversions, since a null of a number type could read as 0 instead of
    // as no number.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        // The exact inverse of floatText: every float reads back as itself,
        // the largest included (which QString::toFloat takes for an overflow).
        QByteArray text = value.toString().trimmed().toLatin1();
        // std::from_chars takes a leading minus but no plus, so "+1.5" is read as "1.5".
        if (text.startsWith('+'))
            text.remove(0, 1);
        float f = 0;
        const char* end = text.constData() + text.size();
        const auto [last, error] = std::from_chars(text.constData(), end, f);
        // The whole text has to be used up, so "12x" gives none and not 12. "nan" and "inf" do
        // parse, and the finite test turns them into none.
        return !text.isEmpty() && error == std::errc() && last == end && std::isfinite(f)
                   ? std::optional<float>(f)
                   : std::nullopt;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<float>(float(d)) : std::nullopt;
}
} // namespace

// std::to_chars ignores the locale, so the decimal sign is a point whatever the station's settings
// are; numberFrom() relies on that when it reads the text back.
QString floatText(float value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

const QStringList& RunRecord::fieldNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const Field& f : fields())
            list << QLatin1String(f.name);
        return list;
    }();
    return names;
}

QVariant RunRecord::value(const QString& name) const {
    const Field* field = findField(name);
    return field ? fieldValue(*this, *field) : QVariant();
}

namespace {
void assign(RunRecord& r, const Field& f, const QVariant& v) {
    switch (f.kind) {
    case Kind::Text:
        r.*f.text = v.isNull() ? QString() : v.toString();
        break;
    case Kind::Int:
        r.*f.integer = v.toInt();
        break;
    case Kind::Bool:
        // Takes the stored 1 or 0 as well as the word "true", for which toInt() gives 0.
        r.imported = v.toInt() != 0 || v.toString() == QLatin1String("true");
        break;
    case Kind::Number:
        r.*f.number = numberFrom(v);
        break;
    case Kind::Checks:
        r.checks = checksFromJson(v.toString());
        break;
    case Kind::Warmup:
    case Kind::Timed: {
        // Flow times come in order; a missing one ends the list.
        std::vector<float>& list = f.kind == Kind::Warmup ? r.warmups : r.times;
        const std::optional<float> time = numberFrom(v);
        // The first index starts the list afresh, so flow times have to be set in column order.
        // With t1 = 137.5, t2 empty and t3 = 137.6 the list stays at {137.5}: at t3 its size is 1,
        // not the index 2.
        if (f.index == 0)
            list.clear();
        if (time && list.size() == std::size_t(f.index))
            list.push_back(*time);
        break;
    }
    }
}
} // namespace

void RunRecord::setValue(const QString& name, const QVariant& v) {
    if (const Field* field = findField(name))
        assign(*this, *field, v);
}

QString RunRecord::canonicalText() const {
    QStringList parts;
    for (const Field& f : fields()) {
        // A row's hash cannot cover itself, and the previous one enters through chainHash().
        // Entries that are not text have a null pointer here and so match neither.
        if (f.text == &RunRecord::previousHash || f.text == &RunRecord::hash)
            continue;
        // Adding even an empty part would put in one more separator and change the hash of each
        // first-form row without checks.
        if (f.kind == Kind::Checks && checks.empty())
            continue;
        const QVariant v = fieldValue(*this, f);
        if (!v.isValid())
            parts << QString();
        else if (v.typeId() == QMetaType::Float)
            parts << floatText(v.toFloat());
        else
            parts << v.toString();
    }
    return parts.join(QChar(0x1F));
}

QVariant RunRecord::storedValue(const QString& name) const {
    const Field* field = findField(name);
    if (!field)
        return {};
    const QVariant value = fieldValue(*this, *field);
    // This is a null of type double, for which isValid() holds and isNull() tells that it is
    // empty; canonicalBytes() tests both for that reason.
    if (!value.isValid())
        return QVariant(QMetaType::fromType<double>());
    // Widening float to double is exact but shows more digits: 0.1f enters the second form as
    // 0.10000000149011612, where the first form has 0.1.
    if (value.typeId() == QMetaType::Float)
        return double(value.toFloat());
    // Makes a text that was not set and one set to empty the same stored value, so both are hashed
    // as length 0.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QStringLiteral("");
    return value;
}

namespace {
// A number as the second form writes it: the shortest text that reads back
// as the same double. A value that is not a number at all (text a tamperer
// put into a number column) is written as its text, which no number's form
// can equal.
QByteArray storedNumberText(const QVariant& value, Kind kind) {
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString();
        // The leading quote is what sets text apart: the text 5 becomes "5 with one quote in
        // front, while the number 5 stays 5.
        return text.toUtf8().prepend('"');
    }
    if (kind == Kind::Int || kind == Kind::Bool)
        return QByteArray::number(value.toLongLong());
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble());
    return error == std::errc() ? QByteArray(buffer, end - buffer) : QByteArray();
}
} // namespace

// The values come through a callback, so one function can write the text for a record in memory,
// by way of storedValue(), and for values taken from elsewhere. Both have to give the same types,
// or the bytes and with them the hash would differ.
QByteArray RunRecord::canonicalBytes(const std::function<QVariant(const QString&)>& stored) {
    QByteArray text;
    text.reserve(1024);
    for (const Field& f : fields()) {
        if (f.text == &RunRecord::previousHash || f.text == &RunRecord::hash)
            continue;
        const QString name = QLatin1String(f.name);
        const QVariant value = stored(name);
        text += f.name;
        text += '=';
        if (!value.isValid() || value.isNull()) {
            text += "-\n";
            continue;
        }
        const QByteArray bytes = f.kind == Kind::Text || f.kind == Kind::Checks
                                     ? value.toString().toUtf8()
                                     : storedNumberText(value, f.kind);
        // The length counts UTF-8 bytes, not characters. A port "COM1" is written port=4:COM1 and
        // an empty sample sample=0:, so a text that itself holds a line break or an equals sign
        // cannot pass for the start of another field.
        text += QByteArray::number(bytes.size());
        text += ':';
        text += bytes;
        text += '\n';
    }
    return text;
}

// The previous hash goes in as its hex text, not as raw bytes, with a line break to part it from
// the row's text. The result is 64 lower-case hex digits, in the form the next row takes as its
// previous hash.
QString RunRecord::chainHash(const QString& previous, const QByteArray& canonical) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(canonical);
    return QString::fromLatin1(hash.result().toHex());
}

QString RunRecord::chainHash(const QString& previous) const {
    // Only 1 selects the first form; any other number takes the second. hashVersion therefore has
    // to be set on a record before its hash is compared.
    if (hashVersion == 1)
        return chainHash(previous, canonicalText().toUtf8());
    return chainHash(previous,
                     canonicalBytes([this](const QString& field) { return storedValue(field); }));
}

// The opening line keeps a signature over a run from fitting some other kind of text, and changing
// a single letter of it would make the existing signatures fail. The key is written with its
// length, like a field, so its end is certain.
QByteArray RunRecord::signedBytes(const std::function<QVariant(const QString&)>& stored,
                                  const QString& stationKey) {
    const QByteArray key = stationKey.toUtf8();
    return QByteArrayLiteral("zelv run signed by its station, form 1\n") + canonicalBytes(stored) +
           "station_key=" + QByteArray::number(key.size()) + ':' + key + '\n';
}

QByteArray RunRecord::signedBytes() const {
    return signedBytes([this](const QString& field) { return storedValue(field); }, stationKey);
}

QByteArray RunRecord::toJson() const {
    // Written by hand so the fields keep their order (QJsonObject sorts them).
    QByteArray json;
    json.reserve(1024);
    json += '{';
    for (const Field& f : fields()) {
        if (json.size() > 1)
            json += ',';
        json += '"';
        json += f.name;
        json += "\":";
        switch (f.kind) {
        case Kind::Text:
            appendJsonString(json, this->*f.text);
            break;
        case Kind::Int:
            json += QByteArray::number(this->*f.integer);
            break;
        case Kind::Bool:
            json += imported ? "true" : "false";
            break;
        case Kind::Number:
            appendJsonNumber(json, this->*f.number);
            break;
        case Kind::Warmup:
        case Kind::Timed:
            appendJsonNumber(json, flowTime(*this, f));
            break;
        case Kind::Checks:
            // Spliced in as JSON, so the checks become a nested array and not a quoted string.
            json += checks.empty() ? QByteArray("[]") : checksToJson(checks).toUtf8();
            break;
        }
    }
    // An unsigned run has neither member; if just one is set, both are written and the other is an
    // empty string.
    if (!stationKey.isEmpty() || !stationSignature.isEmpty()) {
        json += ",\"station_key\":";
        appendJsonString(json, stationKey);
        json += ",\"station_signature\":";
        appendJsonString(json, stationSignature);
    }
    return json + '}';
}

// Keys the table does not know are ignored, and a missing one leaves its field empty, zero or
// false. The hash version is not part of the JSON, so the record comes back with the current one.
std::optional<RunRecord> RunRecord::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RunRecord r;
    for (const Field& f : fields()) {
        const QJsonValue v = object.value(QLatin1String(f.name));
        if (f.kind == Kind::Bool)
            r.imported = v.toBool();
        else if (f.kind == Kind::Checks)
            r.checks = checksFromJson(
                QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
        else if (f.kind == Kind::Text && v.isString())
            r.*f.text = v.toString();
        else if (v.isDouble() && f.kind != Kind::Int)
            assign(r, f, floatText(float(v.toDouble())));
        else
            assign(r, f, v.toVariant());
    }
    r.stationKey = object.value(QLatin1String("station_key")).toString();
    r.stationSignature = object.value(QLatin1String("station_signature")).toString();
    // A record without an id is refused, even when the rest of the object reads well.
    if (r.runId.isEmpty())
        return std::nullopt;
    return r;
}

QString newRunId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString utcNowText() {
    // The text has a fixed width, as in 2024-05-08T09:30:00.000Z, so comparing two of them as text
    // compares the times.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString operatorLoginName() {
    // Looked up once: the user database may be a remote directory.
    static const QString name = loginName();
    return name;
}
