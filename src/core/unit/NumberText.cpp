/*
 * Finite values go through std::to_chars, which ignores the locale; the others are turned into
 * words first, and the public functions then add padding or JSON quotes.
 */
#include "core/unit/NumberText.h"

#include <charconv>
#include <cmath>

namespace {
QString nonFiniteWord(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

QString toChars(double value, std::chars_format format, int precision) {
    // Enough for any double in fixed notation with the precisions used here.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), value, format, precision);
    // Reached when the text outgrows the buffer: the largest negative double takes 310 characters
    // before its point, which leaves room for 89 decimals.
    if (error != std::errc())
        return QStringLiteral("?");
    return QString::fromLatin1(buffer, end - buffer);
}
} // namespace

QString fixedText(double value, int precision, int width) {
    const QString text = std::isfinite(value) ? toChars(value, std::chars_format::fixed, precision)
                                              : nonFiniteWord(value);
    return text.rightJustified(width, QLatin1Char(' '));
}

QString roundTripText(float value) {
    // Widening to double is exact, so the nine digits come from the float's own value: 0.1f gives
    // 0.100000001.
    const double v = value;
    return std::isfinite(v) ? toChars(v, std::chars_format::general, 9) : nonFiniteWord(v);
}

QString jsonNumber(float value) {
    const QString text = roundTripText(value);
    return std::isfinite(value) ? text : QLatin1Char('"') + text + QLatin1Char('"');
}
