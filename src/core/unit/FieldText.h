// The parameter fields' texts read as the station has always read them: a
// whole field as one number (blanks around it allowed, C's decimal syntax, no
// hexadecimal, "inf" or "nan"), or the number a text begins with; and the
// messages that refuse a field. The parameter dialog and zelv-run read their
// fields through here, so both take and refuse the same texts.
#pragma once

#include <QString>
#include <cstdint>

inline const QString kIntegerRange = QStringLiteral("“请填入一个在%1和%2之间的整数。”");
inline const QString kNumberRange = QStringLiteral("“请填入一个在%1和%2之间的数字。”");
inline const QString kTooLong = QStringLiteral("“请填入不多于%1个的字符。”");
inline const QString kNotNumber = QStringLiteral("请键入一个数。");
inline const QString kNotInteger = QStringLiteral("请键入一个整数。");

// A double as single precision, beyond its range at the infinities.
float toFloat(double value);
// A field's whole text as one integer; beyond 32 bits at the nearest bound,
// so a range check refuses it. False when the text is no integer.
bool wholeInt(const QString& text, std::int32_t& value);
// A field's whole text as one decimal number. False when it is none.
bool wholeFloat(const QString& text, float& value);
// The leading integer, or decimal number, of a text; 0 when it begins with none.
std::int32_t leadingInt(const QString& text);
double leadingDouble(const QString& text);
