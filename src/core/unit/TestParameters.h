// The test parameters as the operator enters them, checked and turned into a
// unit's parameters with the parameter dialog's rules: the same order of
// checks, the same ranges, the same messages. zelv-run takes its parameters
// through here, so a value the dialog refuses is refused on the command line
// with the dialog's own words.
#pragma once

#include "core/unit/FieldText.h"
#include "core/unit/UnitRecord.h"

#include <QString>

// A sample run's blank time must be above 0.
inline constexpr FieldMessage kBlankTimeNotPositive{
    QT_TRANSLATE_NOOP("FieldText", "样品模式下空白时间必须大于0!")};

// The texts of the dialog's fields, as typed.
struct TestParameterTexts {
    std::int32_t mode = 1; // 0 blank run (空白), 1 sample run (样品)
    QString tubeNo;
    QString sampleNo;
    QString blankTime;
    QString weight; // read in sample mode only, as the dialog does
    QString preheatCount;
    QString measureCount;
};

enum class TestParameterField { TubeNo, SampleNo, BlankTime, Weight, PreheatCount, MeasureCount };

struct TestParameterCheck {
    bool ok = true;
    TestParameterField field = TestParameterField::TubeNo; // the failing field
    QString message;                                       // the dialog's message
};

// The longest sample number and blank time, in characters; the longest tube
// number, in code page 936 bytes (what a tube record holds).
inline constexpr int kMaxParameterChars = 8;
inline constexpr int kMaxTubeNoBytes = 3;

// Checks `texts` in the dialog's order, stopping at the first failure; only
// when every check passes are the parameters written into `unit` (mode,
// counts, tube and sample numbers, weight, blank time), as OK writes them. In
// blank mode the unit's weight stays, though its range is still checked.
// The tube list is not touched: the caller stores the blank time.
TestParameterCheck checkTestParameters(const TestParameterTexts& texts, UnitRecord& unit);

// The blank time as the dialog shows it for a tube chosen from the list.
QString blankTimeText(float blankTime);
