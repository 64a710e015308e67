#include "core/unit/TestParameters.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const QString kIntegerRange = QStringLiteral("“请填入一个在%1和%2之间的整数。”");
const QString kNumberRange = QStringLiteral("“请填入一个在%1和%2之间的数字。”");
const QString kTooLong = QStringLiteral("“请填入不多于%1个的字符。”");
const QString kNotNumber = QStringLiteral("请键入一个数。");
const QString kNotInteger = QStringLiteral("请键入一个整数。");
const QString kNoTube = QStringLiteral("粘度管号不能为空!");
const QString kNoBlankTime = QStringLiteral("样品模式下空白时间不能为空!");
const QString kNoMeasureCount = QStringLiteral("测定次数不能为0!");
// The dialog's tube box takes no more than a tube record holds, and its
// sample number field only digits; a command line can bring anything, so
// these two get messages of their own.
const QString kTubeTooLong =
    QStringLiteral("粘度管号最多3个字节(一个汉字2个字节)，且只能含GBK字符。");

// C's white space, as the runtime's number parsing skips it, and a decimal
// number as it reads one (no hexadecimal, no "inf" or "nan").
const QString kBlanks = QStringLiteral("[ \\t\\n\\v\\f\\r]*");
const QString kDecimal = QStringLiteral("[+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?");

float toFloat(double value) {
    if (std::isnan(value))
        return NAN;
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return float(value);
}

std::int32_t toInt32(const QString& digits) {
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok)
        return digits.startsWith(QLatin1Char('-')) ? INT_MIN : INT_MAX;
    return std::int32_t(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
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

TestParameterCheck fail(TestParameterField field, const QString& message) {
    return {false, field, message};
}

bool fitsTubeRecord(const QString& text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError() && bytes.size() <= kMaxTubeNoBytes;
}

bool countIn(const QString& text, std::int32_t lower, std::int32_t upper, std::int32_t& value,
             QString& message) {
    if (!wholeInt(text, value)) {
        message = kNotInteger;
        return false;
    }
    if (value < lower || value > upper) {
        message = kIntegerRange.arg(lower).arg(upper);
        return false;
    }
    return true;
}
} // namespace

TestParameterCheck checkTestParameters(const TestParameterTexts& texts, UnitRecord& unit) {
    using Field = TestParameterField;
    if (!fitsTubeRecord(texts.tubeNo))
        return fail(Field::TubeNo, kTubeTooLong);
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
    if (!digits.match(texts.sampleNo).hasMatch())
        return fail(Field::SampleNo, kNotInteger);
    if (texts.sampleNo.size() > kMaxParameterChars)
        return fail(Field::SampleNo, kTooLong.arg(kMaxParameterChars));

    float weight = unit.m_sampleWeight;
    if (texts.mode == 1 && !wholeFloat(texts.weight, weight))
        return fail(Field::Weight, kNotNumber);
    if (!(weight >= 0.0f && weight <= 10.0f))
        return fail(Field::Weight, kNumberRange.arg(0).arg(10));

    std::int32_t preheat = 0;
    std::int32_t measure = 0;
    QString message;
    if (!countIn(texts.preheatCount, 0, 5, preheat, message))
        return fail(Field::PreheatCount, message);
    if (!countIn(texts.measureCount, 1, 5, measure, message))
        return fail(Field::MeasureCount, message);
    if (texts.blankTime.size() > kMaxParameterChars)
        return fail(Field::BlankTime, kTooLong.arg(kMaxParameterChars));

    if (texts.tubeNo.isEmpty())
        return fail(Field::TubeNo, kNoTube);
    if (texts.mode == 1 && texts.blankTime.isEmpty())
        return fail(Field::BlankTime, kNoBlankTime);
    if (measure == 0)
        return fail(Field::MeasureCount, kNoMeasureCount);

    unit.m_measureCount = measure;
    unit.m_preheatCount = preheat;
    unit.m_mode = texts.mode;
    unit.m_tubeNo = leadingInt(texts.tubeNo);
    unit.m_sampleNo = leadingInt(texts.sampleNo);
    unit.m_sampleWeight = weight;
    unit.m_blankTime = toFloat(leadingDouble(texts.blankTime));
    return {};
}

QString blankTimeText(float blankTime) {
    return QString::asprintf("%.2f", double(blankTime));
}
