/*
 * Checks the typed test parameters one after another and copies them into the unit only once all
 * have passed, so a refused entry leaves the unit as it was. Each failure returns at once with the
 * field and its message, which makes the order of the checks decide what the operator sees first.
 * Numbers are parsed into locals, and the tube number, sample number and blank time are converted
 * again from their texts at the end.
 */
#include "core/unit/TestParameters.h"

#include "core/text/Gbk.h"

#include "core/unit/FieldText.h"

#include <QRegularExpression>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
constexpr FieldMessage kNoTube{QT_TRANSLATE_NOOP("FieldText", "粘度管号不能为空!")};
constexpr FieldMessage kNoBlankTime{QT_TRANSLATE_NOOP("FieldText", "样品模式下空白时间不能为空!")};
constexpr FieldMessage kNoMeasureCount{QT_TRANSLATE_NOOP("FieldText", "测定次数不能为0!")};
// The dialog's tube box takes no more than a tube record holds, and its
// sample number field only digits; a command line can bring anything, so
// these two get messages of their own.
constexpr FieldMessage kTubeTooLong{
    QT_TRANSLATE_NOOP("FieldText", "粘度管号最多3个字节(一个汉字2个字节)，且只能含GBK字符。")};

TestParameterCheck fail(TestParameterField field, const QString& message) {
    return {false, field, message};
}

// The limit counts encoded bytes, not characters: one Chinese character and a digit make 3 and
// fit, two Chinese characters make 4 and do not. An empty text passes here and is refused later
// with its own message.
bool fitsTubeRecord(const QString& text) {
    bool ok = false;
    const QByteArray bytes = toGbk(text, &ok);
    return ok && bytes.size() <= kMaxTubeNoBytes;
}

// Both bounds are allowed values. `message` is set only on failure.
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
    // \z matches only at the very end, whereas $ would also accept a trailing line feed. An empty
    // sample number passes.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
    if (!digits.match(texts.sampleNo).hasMatch())
        return fail(Field::SampleNo, kNotInteger);
    // Eight digits reach at most 99999999, which fits the 32-bit sample number.
    if (texts.sampleNo.size() > kMaxParameterChars)
        return fail(Field::SampleNo, kTooLong.arg(kMaxParameterChars));

    // Starting from the stored weight means a blank run checks, and later writes back, the value
    // the unit already has.
    float weight = unit.m_sampleWeight;
    if (texts.mode == 1 && !wholeFloat(texts.weight, weight))
        return fail(Field::Weight, kNotNumber);
    // Written as a negated range so that a NaN, for which every comparison is false, is refused
    // too.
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

    // Missing entries are looked for only after the ranges: an empty tube number together with 6
    // warm-up runs is reported as the warm-up count.
    if (texts.tubeNo.isEmpty())
        return fail(Field::TubeNo, kNoTube);
    if (texts.mode == 1 && texts.blankTime.isEmpty())
        return fail(Field::BlankTime, kNoBlankTime);
    // Tests the same single-precision value that is stored below, and the negation refuses a NaN
    // as well.
    if (texts.mode == 1 && !(toFloat(leadingDouble(texts.blankTime)) > 0.0f))
        return fail(Field::BlankTime, kBlankTimeNotPositive);
    if (measure == 0)
        return fail(Field::MeasureCount, kNoMeasureCount);

    unit.m_measureCount = measure;
    unit.m_preheatCount = preheat;
    unit.m_mode = texts.mode;
    unit.m_tubeNo = leadingInt(texts.tubeNo);
    unit.m_sampleNo = leadingInt(texts.sampleNo);
    unit.m_sampleWeight = weight;
    // A blank run stores its blank time too, though only its length was checked.
    unit.m_blankTime = toFloat(leadingDouble(texts.blankTime));
    return {};
}

QString blankTimeText(float blankTime) {
    // Always a decimal point whatever the locale: 98.5 gives "98.50".
    return QString::asprintf("%.2f", double(blankTime));
}
