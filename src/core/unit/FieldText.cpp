#include "core/unit/FieldText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
// C's white space, as the runtime's number parsing skips it, and a decimal
// number as it reads one (no hexadecimal, no "inf" or "nan").
const QString kBlanks = QStringLiteral("[ \\t\\n\\v\\f\\r]*");
const QString kDecimal = QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?");

std::int32_t toInt32(const QString& digits) {
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return digits.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    return std::int32_t(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}
} // namespace

float toFloat(double value) {
    if (std::isnan(value))
        return NAN;
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

// A field's whole text as one integer, blanks around it allowed; beyond 32
// bits at the nearest bound, so the range check refuses it.
bool wholeInt(const QString& text, std::int32_t& value) {
    static const QRegularExpression re("\\A" + kBlanks + "([+-]?[0-9]+)" + kBlanks + "\\z");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    value = toInt32(m.captured(1));
    return true;
}

bool wholeFloat(const QString& text, float& value) {
    static const QRegularExpression re("\\A" + kBlanks + "(" + kDecimal + ")" + kBlanks + "\\z");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    double d = m.captured(1).toDouble(&ok);
    if (!ok) // only an overflowing exponent gets here
        d = m.captured(1).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    value = toFloat(d);
    return true;
}

std::int32_t leadingInt(const QString& text) {
    static const QRegularExpression re("\\A" + kBlanks + "([+-]?[0-9]+)");
    const auto m = re.match(text);
    return m.hasMatch() ? toInt32(m.captured(1)) : 0;
}

double leadingDouble(const QString& text) {
    static const QRegularExpression re("\\A" + kBlanks + "(" + kDecimal + ")");
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0.0;
    bool ok = false;
    const double d = m.captured(1).toDouble(&ok);
    if (!ok)
        return m.captured(1).startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL;
    return d;
}
