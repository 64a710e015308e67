// The parameter fields' texts read as the station has always read them: a
// whole field as one number (blanks around it allowed, C's decimal syntax, no
// hexadecimal, "inf" or "nan"), or the number a text begins with; and the
// messages that refuse a field. The parameter dialog and zelv-run read their
// fields through here, so both take and refuse the same texts.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>

// A message that refuses a field. It reads as a QString in the operator's
// language at the moment it is used, so the messages can stay constants
// while the language is chosen at start (or switched later).
class FieldMessage {
public:
    explicit constexpr FieldMessage(const char* source) : m_source(source) {}
    operator QString() const { return QCoreApplication::translate("FieldText", m_source); }
    template <typename... Args> QString arg(const Args&... args) const {
        return QString(*this).arg(args...);
    }

private:
    const char* m_source;
};

inline constexpr FieldMessage kIntegerRange{
    QT_TRANSLATE_NOOP("FieldText", "“请填入一个在%1和%2之间的整数。”")};
inline constexpr FieldMessage kNumberRange{
    QT_TRANSLATE_NOOP("FieldText", "“请填入一个在%1和%2之间的数字。”")};
inline constexpr FieldMessage kTooLong{
    QT_TRANSLATE_NOOP("FieldText", "“请填入不多于%1个的字符。”")};
inline constexpr FieldMessage kNotNumber{QT_TRANSLATE_NOOP("FieldText", "请键入一个数。")};
inline constexpr FieldMessage kNotInteger{QT_TRANSLATE_NOOP("FieldText", "请键入一个整数。")};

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
