/*
 * Holds the limits that runs are checked against and carries them to and from the profile's
 * "Checks" group, and turns check results into log lines and JSON. save and load must agree on
 * keys and on one distinction: a viscosity key that is absent means the default, one that is
 * present but empty means no limit. checksToJson and checksFromJson form a similar pair, where a
 * missing value travels as null. Methods are numbered 1 to 4 and index the array directly.
 */
#include "core/checks/CheckLimits.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <cmath>

namespace {
const QString kGroup = QStringLiteral("Checks");

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Values are kept to six decimals, so they read back from any store the same.
double rounded(double value) {
    // 1.2345678 becomes 1234567.8, rounds to 1234568 and gives 1.234568.
    return std::round(value * 1e6) / 1e6;
}

// None for a missing or empty value, for text that is no number and for infinity or NaN. The
// caller decides whether none means the default or no limit.
std::optional<double> optionalNumber(const QVariant& value) {
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) && !value.toString().trimmed().isEmpty()
               ? std::optional<double>(d)
               : std::nullopt;
}
} // namespace

CheckLimits::CheckLimits() {
    // The single-point equations of the intrinsic-viscosity methods hold in
    // 1.2 ≤ ηr < 2.0; the PVC method's viscosity number has no such range.
    for (int method = 1; method <= 3; ++method) {
        methods[std::size_t(method)].minRelative = 1.2;
        methods[std::size_t(method)].maxRelative = 2.0;
    }
}

const MethodLimits& CheckLimits::forMethod(int method) const {
    // A number outside 1 to 4 gets entry 0, which the constructor, load and save pass over, so the
    // index stays in range.
    return methods[method >= 1 && method <= 4 ? std::size_t(method) : 0];
}

MethodLimits& CheckLimits::forMethod(int method) {
    return methods[method >= 1 && method <= 4 ? std::size_t(method) : 0];
}

void CheckLimits::load(QSettings& profile) {
    // Defaults come from a fresh object, not from the current values, so loading a second time
    // does not carry over limits from the first.
    const CheckLimits defaults;
    profile.beginGroup(kGroup);
    for (int method = 1; method <= 4; ++method) {
        MethodLimits& m = methods[std::size_t(method)];
        const MethodLimits& d = defaults.methods[std::size_t(method)];
        m.repeatability =
            optionalNumber(profile.value(QStringLiteral("Repeatability%1").arg(method)))
                .value_or(d.repeatability);
        const QString minKey = QStringLiteral("RelativeViscosityMin%1").arg(method);
        const QString maxKey = QStringLiteral("RelativeViscosityMax%1").arg(method);
        // With method 1, no key gives 1.2, an empty value gives no lower limit and "1.3" gives
        // 1.3. Using value_or here, as for the repeatability, would turn "no limit" back into the
        // default.
        m.minRelative =
            profile.contains(minKey) ? optionalNumber(profile.value(minKey)) : d.minRelative;
        m.maxRelative =
            profile.contains(maxKey) ? optionalNumber(profile.value(maxKey)) : d.maxRelative;
    }
    blankAgeHours = optionalNumber(profile.value(QStringLiteral("BlankAgeHours"))).value_or(24);
    // The list is replaced, not added to, so loading again makes no duplicates.
    controls.clear();
    const int size = profile.beginReadArray(QStringLiteral("ControlSamples"));
    for (int i = 0; i < size; ++i) {
        profile.setArrayIndex(i);
        ControlSample c;
        c.sample = profile.value(QStringLiteral("Sample")).toString();
        c.certified = profile.value(QStringLiteral("Certified")).toDouble();
        c.tolerance = profile.value(QStringLiteral("Tolerance")).toDouble();
        // An entry without a sample name is dropped.
        if (!c.sample.isEmpty())
            controls.push_back(c);
    }
    profile.endArray();
    profile.endGroup();
}

void CheckLimits::save(QSettings& profile) const {
    profile.beginGroup(kGroup);
    // Has to come before the first setValue, or it would delete what was just written.
    profile.remove(QString()); // the group's old keys, old control samples included
    for (int method = 1; method <= 4; ++method) {
        const MethodLimits& m = methods[std::size_t(method)];
        profile.setValue(QStringLiteral("Repeatability%1").arg(method), m.repeatability);
        // An empty value keeps "no limit" apart from "the default limit".
        profile.setValue(QStringLiteral("RelativeViscosityMin%1").arg(method),
                         m.minRelative ? QVariant(*m.minRelative) : QVariant(QString()));
        profile.setValue(QStringLiteral("RelativeViscosityMax%1").arg(method),
                         m.maxRelative ? QVariant(*m.maxRelative) : QVariant(QString()));
    }
    profile.setValue(QStringLiteral("BlankAgeHours"), blankAgeHours);
    profile.beginWriteArray(QStringLiteral("ControlSamples"), int(controls.size()));
    for (int i = 0; i < int(controls.size()); ++i) {
        profile.setArrayIndex(i);
        profile.setValue(QStringLiteral("Sample"), controls[std::size_t(i)].sample);
        profile.setValue(QStringLiteral("Certified"), controls[std::size_t(i)].certified);
        profile.setValue(QStringLiteral("Tolerance"), controls[std::size_t(i)].tolerance);
    }
    profile.endArray();
    profile.endGroup();
}

// Expects a check that failed, as it does not look at `ok`. A check without a value gets a wording
// of its own, because there is no number to show; a name not known here is returned as it is.
QString checkFailureLine(const RunCheck& check) {
    // Short enough for the unit's narrow log column; shown only, in the
    // language installed.
    if (check.name == QLatin1String("repeatability"))
        return check.value ? QCoreApplication::translate("CheckLimits", "重复超差 ±%1s")
                                 .arg(number(*check.value, 2))
                           : QCoreApplication::translate("CheckLimits", "流出时间无效");
    if (check.name == QLatin1String("relative_viscosity"))
        return check.value ? QCoreApplication::translate("CheckLimits", "ηr超限 %1")
                                 .arg(number(*check.value, 3))
                           : QCoreApplication::translate("CheckLimits", "ηr无法计算");
    // Shown in whole hours: 30.6 reads as 31.
    if (check.name == QLatin1String("blank_age"))
        return check.value ? QCoreApplication::translate("CheckLimits", "空白已测%1小时")
                                 .arg(qRound(*check.value))
                           : QCoreApplication::translate("CheckLimits", "空白未在本机测");
    if (check.name == QLatin1String("control"))
        return QCoreApplication::translate("CheckLimits", "质控超差 %1")
            .arg(check.value ? number(*check.value, 4) : QStringLiteral("-"));
    return check.name;
}

QString checksToJson(const std::vector<RunCheck>& checks) {
    // An empty text, not "[]"; checksFromJson turns either into an empty list.
    if (checks.empty())
        return {};
    // Written by hand so each object keeps the order name, ok, value, limit.
    const auto jsonText = [](const QString& text) {
        // A QJsonDocument holds an array or object, not a bare string, so the text is wrapped in
        // an array and the brackets are cut off again: ["ηr"] becomes "ηr", with quotes and
        // escapes done by Qt.
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
            .chopped(1)
            .mid(1);
    };
    QStringList objects;
    for (const RunCheck& c : checks) {
        const QString value =
            c.value
                ? QString::fromUtf8(
                      QJsonDocument(QJsonArray{rounded(*c.value)}).toJson(QJsonDocument::Compact))
                      .chopped(1)
                      .mid(1)
                : QStringLiteral("null");
        // One arg call with all four texts replaces the places in a single pass. Chained calls
        // would also replace a "%1" that happened to stand in a name or limit.
        objects << QStringLiteral("{\"name\":%1,\"ok\":%2,\"value\":%3,\"limit\":%4}")
                       .arg(jsonText(c.name),
                            c.ok ? QStringLiteral("true") : QStringLiteral("false"), value,
                            jsonText(c.limit));
    }
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

std::vector<RunCheck> checksFromJson(const QString& json) {
    std::vector<RunCheck> checks;
    // Text that is not JSON, or not an array, gives an empty document array and so no checks,
    // without an error.
    for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        RunCheck c;
        c.name = o.value(QStringLiteral("name")).toString();
        c.ok = o.value(QStringLiteral("ok")).toBool();
        if (o.value(QStringLiteral("value")).isDouble())
            c.value = o.value(QStringLiteral("value")).toDouble();
        c.limit = o.value(QStringLiteral("limit")).toString();
        checks.push_back(c);
    }
    return checks;
}
