// The Chinese names the charts, the PDF reports and the results window give
// the store's codes, and the texts of a run's figures and checks. The names
// are the report file's own (特性粘度, 样品重量, 平均时间), and the figures are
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
inline QString methodName(int method) {
    switch (method) {
    case 1:
        return QStringLiteral("国标1:1");
    case 2:
        return QStringLiteral("涤纶2:3");
    case 3:
        return QStringLiteral("邻二氯苯");
    case 4:
        return QStringLiteral("聚氯乙烯");
    default:
        return QStringLiteral("未知");
    }
}

// The unit of a method's result: the PVC viscosity number's, or the
// intrinsic viscosity's.
inline QString resultUnit(int method) {
    return resultFigure(method) == ReportFigure::ViscosityNumber ? QStringLiteral("mL/g")
                                                                 : QStringLiteral("dl/g");
}

// What a method's result is, with its unit: "特性粘度 (dl/g)" or "粘数 (mL/g)".
inline QString resultName(int method) {
    return (resultFigure(method) == ReportFigure::ViscosityNumber ? QStringLiteral("粘数")
                                                                  : QStringLiteral("特性粘度")) +
           QStringLiteral(" (") + resultUnit(method) + QLatin1Char(')');
}

inline QString checkName(const QString& name) {
    if (name == QLatin1String("repeatability"))
        return QStringLiteral("重复性");
    if (name == QLatin1String("relative_viscosity"))
        return QStringLiteral("相对粘度范围");
    if (name == QLatin1String("blank_age"))
        return QStringLiteral("空白时效");
    if (name == QLatin1String("control"))
        return QStringLiteral("质控样");
    return name;
}

// recorded_at (UTC) as local "yyyy-MM-dd HH:mm:ss"; a text that does not
// read as a time is shown as it stands.
QString localTimeText(const QString& utcIso);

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
