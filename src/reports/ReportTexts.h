// The names the charts, the PDF reports and the results window give the
// store's codes, and the texts of a run's figures and checks, in the
// language installed (context "ReportTexts"). The Chinese names are the
// report file's own (特性粘度, 样品重量, 平均时间), and the figures are
// printed by the report file's code, so a run reads the same on paper, on the
// screen and in the daily report.
#pragma once

#include "core/checks/CheckLimits.h"
#include "core/results/RunRecord.h"
#include "core/unit/Report.h"

#include <QString>
#include <optional>

// The measuring method by its number in the store (0: not known), as the
// 测定方法 menu names it.
QString methodName(int method);

// The unit of a method's result: the PVC viscosity number's, or the
// intrinsic viscosity's.
inline QString resultUnit(int method) {
    return resultFigure(method) == ReportFigure::ViscosityNumber ? QStringLiteral("mL/g")
                                                                 : QStringLiteral("dl/g");
}

// What a method's result is, with its unit: "特性粘度 (dl/g)" or "粘数 (mL/g)".
QString resultName(int method);

// A check's name (重复性, 相对粘度范围, ...); an unknown one as it stands.
QString checkName(const QString& name);

// recorded_at (UTC) as local "yyyy-MM-dd HH:mm:ss"; a text that does not
// read as a time is shown as it stands. The PDF reports' fixed format.
QString localTimeText(const QString& utcIso);
// The same time as a window shows it: as above in Chinese, the English
// locale's short format in English (shownDateTime).
QString shownTimeText(const QString& utcIso);

// A signature's meaning (reviewed, approved, rejected) as 审核, 批准, 拒绝;
// another text as it stands.
QString meaningText(const QString& meaning);

// Why a run ended, in words.
QString endReasonText(const QString& reason);

// A stored figure as the report file prints it, without the field's padding;
// "—" when the store holds none.
QString figureText(ReportFigure figure, const std::optional<float>& value);

// What a check measured, rounded as the run's own figures are and with its
// unit ("0.07 s", "1.4477", "30.5 小时", "0.6432 dl/g"); "—" for none.
// `method` is the run's measuring method (for the control sample's unit).
QString checkValueText(const RunCheck& check, int method);
// The limit the check held the value against, with its unit ("±0.2 s",
// "1.2 ≤ ηr < 2", "≤ 24 小时", "0.65 ± 0.02 dl/g"); a limit the station did
// not write itself is shown as it stands.
QString checkLimitText(const RunCheck& check, int method);
