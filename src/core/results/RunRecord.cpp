#include "core/results/RunRecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <charconv>
#include <cmath>
#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {
enum class Kind { Text, Int, Bool, Number, Warmup, Timed, Checks };

struct Field {
    const char* name;
    Kind kind;
    int index = 0; // the flow time's index for Warmup and Timed
};

const std::vector<Field>& fields() {
    static const std::vector<Field> list = [] {
        std::vector<Field> f = {
            {"run_id", Kind::Text},     {"recorded_at", Kind::Text}, {"host", Kind::Text},
            {"port", Kind::Text},       {"unit", Kind::Int},         {"method", Kind::Int},
            {"mode", Kind::Text},       {"tube", Kind::Text},        {"sample", Kind::Text},
            {"blank_time", Kind::Number}, {"weight", Kind::Number},
        };
        static const char* warmupNames[] = {"w1", "w2", "w3", "w4", "w5"};
        static const char* timedNames[] = {"t1", "t2", "t3", "t4", "t5"};
        for (int i = 0; i < RunRecord::kMaxTimes; ++i)
            f.push_back({warmupNames[i], Kind::Warmup, i});
        for (int i = 0; i < RunRecord::kMaxTimes; ++i)
            f.push_back({timedNames[i], Kind::Timed, i});
        const std::vector<Field> rest = {
            {"average", Kind::Number},
            {"relative_viscosity", Kind::Number},
            {"result", Kind::Number},
            {"k_value", Kind::Number},
            {"polymerisation", Kind::Number},
            {"end_reason", Kind::Text},
            {"report_file", Kind::Text},
            {"report_minute", Kind::Text},
            {"program_version", Kind::Text},
            {"operator", Kind::Text},
            {"imported", Kind::Bool},
            {"corrects", Kind::Text},
            {"correction_reason", Kind::Text},
            {"checks", Kind::Checks},
            {"previous_hash", Kind::Text},
            {"hash", Kind::Text},
        };
        f.insert(f.end(), rest.begin(), rest.end());
        return f;
    }();
    return list;
}

const Field* findField(const QString& name) {
    for (const Field& f : fields())
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// The members behind the fields, by name.
template <typename Record>
auto* textMember(Record& r, std::string_view name) {
    using Text = std::conditional_t<std::is_const_v<Record>, const QString, QString>;
    static const std::pair<std::string_view, QString RunRecord::*> members[] = {
        {"run_id", &RunRecord::runId},
        {"recorded_at", &RunRecord::recordedAt},
        {"host", &RunRecord::host},
        {"port", &RunRecord::port},
        {"mode", &RunRecord::mode},
        {"tube", &RunRecord::tube},
        {"sample", &RunRecord::sample},
        {"end_reason", &RunRecord::endReason},
        {"report_file", &RunRecord::reportFile},
        {"report_minute", &RunRecord::reportMinute},
        {"program_version", &RunRecord::programVersion},
        {"operator", &RunRecord::operatorName},
        {"corrects", &RunRecord::corrects},
        {"correction_reason", &RunRecord::correctionReason},
        {"previous_hash", &RunRecord::previousHash},
        {"hash", &RunRecord::hash},
    };
    for (const auto& [key, member] : members)
        if (key == name)
            return static_cast<Text*>(&(r.*member));
    return static_cast<Text*>(nullptr);
}

template <typename Record>
auto* numberMember(Record& r, std::string_view name) {
    using Number = std::conditional_t<std::is_const_v<Record>, const std::optional<float>,
                                      std::optional<float>>;
    static const std::pair<std::string_view, std::optional<float> RunRecord::*> members[] = {
        {"blank_time", &RunRecord::blankTime},
        {"weight", &RunRecord::weight},
        {"average", &RunRecord::average},
        {"relative_viscosity", &RunRecord::relativeViscosity},
        {"result", &RunRecord::result},
        {"k_value", &RunRecord::kValue},
        {"polymerisation", &RunRecord::polymerisation},
    };
    for (const auto& [key, member] : members)
        if (key == name)
            return static_cast<Number*>(&(r.*member));
    return static_cast<Number*>(nullptr);
}

std::optional<float> numberFrom(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        // The exact inverse of floatText: every float reads back as itself,
        // the largest included (which QString::toFloat takes for an overflow).
        QByteArray text = value.toString().trimmed().toLatin1();
        if (text.startsWith('+'))
            text.remove(0, 1);
        float f = 0;
        const char* end = text.constData() + text.size();
        const auto [last, error] = std::from_chars(text.constData(), end, f);
        return !text.isEmpty() && error == std::errc() && last == end && std::isfinite(f)
                   ? std::optional<float>(f)
                   : std::nullopt;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<float>(float(d)) : std::nullopt;
}
} // namespace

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
    if (!field)
        return {};
    const std::string key = name.toStdString();
    switch (field->kind) {
    case Kind::Text:
        return *textMember(*this, key);
    case Kind::Int:
        return key == "unit" ? unit : method;
    case Kind::Bool:
        return imported ? 1 : 0;
    case Kind::Number: {
        const std::optional<float>& n = *numberMember(*this, key);
        return n ? QVariant(*n) : QVariant();
    }
    case Kind::Warmup:
        return std::size_t(field->index) < warmups.size() ? QVariant(warmups[field->index]) : QVariant();
    case Kind::Timed:
        return std::size_t(field->index) < times.size() ? QVariant(times[field->index]) : QVariant();
    case Kind::Checks:
        return checksToJson(checks);
    }
    return {};
}

void RunRecord::setValue(const QString& name, const QVariant& v) {
    const Field* field = findField(name);
    if (!field)
        return;
    const std::string key = name.toStdString();
    switch (field->kind) {
    case Kind::Text:
        *textMember(*this, key) = v.isNull() ? QString() : v.toString();
        break;
    case Kind::Int:
        (key == "unit" ? unit : method) = v.toInt();
        break;
    case Kind::Bool:
        imported = v.toInt() != 0 || v.toString() == QLatin1String("true");
        break;
    case Kind::Number:
        *numberMember(*this, key) = numberFrom(v);
        break;
    case Kind::Checks:
        checks = checksFromJson(v.toString());
        break;
    case Kind::Warmup:
    case Kind::Timed: {
        // Flow times come in order; a missing one ends the list.
        std::vector<float>& list = field->kind == Kind::Warmup ? warmups : times;
        const std::optional<float> time = numberFrom(v);
        if (field->index == 0)
            list.clear();
        if (time && list.size() == std::size_t(field->index))
            list.push_back(*time);
        break;
    }
    }
}

QString RunRecord::canonicalText() const {
    QStringList parts;
    for (const Field& f : fields()) {
        const QString name = QLatin1String(f.name);
        if (name == QLatin1String("previous_hash") || name == QLatin1String("hash"))
            continue;
        if (f.kind == Kind::Checks && checks.empty())
            continue;
        const QVariant v = value(name);
        if (!v.isValid())
            parts << QString();
        else if (v.typeId() == QMetaType::Float)
            parts << floatText(v.toFloat());
        else
            parts << v.toString();
    }
    return parts.join(QChar(0x1F));
}

QString RunRecord::chainHash(const QString& previous) const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(previous.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(canonicalText().toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QByteArray RunRecord::toJson() const {
    // Written by hand so the fields keep their order (QJsonObject sorts them).
    QByteArray json = "{";
    for (const QString& name : fieldNames()) {
        if (json.size() > 1)
            json += ',';
        json += '"' + name.toLatin1() + "\":";
        const QVariant v = value(name);
        if (!v.isValid())
            json += "null";
        else if (name == QLatin1String("imported"))
            json += imported ? "true" : "false";
        else if (name == QLatin1String("checks"))
            json += checks.empty() ? QByteArray("[]") : v.toString().toUtf8();
        else if (v.typeId() == QMetaType::Float)
            json += floatText(v.toFloat()).toLatin1();
        else if (v.typeId() == QMetaType::Int)
            json += QByteArray::number(v.toInt());
        else // a JSON string, escaped by Qt's own writer
            json += QJsonDocument(QJsonArray{v.toString()}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
    }
    return json + '}';
}

std::optional<RunRecord> RunRecord::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    RunRecord r;
    for (const QString& name : fieldNames()) {
        const QJsonValue v = object.value(name);
        if (name == QLatin1String("imported"))
            r.imported = v.toBool();
        else if (name == QLatin1String("checks"))
            r.checks = checksFromJson(QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)));
        else if (v.isDouble() && findField(name)->kind != Kind::Int)
            r.setValue(name, floatText(float(v.toDouble())));
        else
            r.setValue(name, v.toVariant());
    }
    if (r.runId.isEmpty())
        return std::nullopt;
    return r;
}

QString newRunId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString utcNowText() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QString operatorLoginName() {
    // Looked up once: the user database may be a remote directory.
    static const QString name = [] {
#ifdef Q_OS_UNIX
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
        return qEnvironmentVariable("USER");
#else
        return qEnvironmentVariable("USERNAME");
#endif
    }();
    return name;
}
