/*
 * Turns the codes, figures and limit texts of stored runs into what a reader sees, in the current
 * language. Codes go through fixed comparisons, and a check name, signature meaning or end reason
 * that is not recognised comes back unchanged, so it stays visible. A missing value is shown as a
 * dash. checkName, checkValueText and checkLimitText compare against the same four check names, so
 * a new check needs a branch in each of them to be worded fully.
 */
#include "reports/ReportTexts.h"

#include "core/text/Language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace {
const QString kNone = QStringLiteral("—");

// The limit's text as a number, when it is one.
std::optional<double> limitNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool isCheck(const RunCheck& check, const char* name) {
    return check.name == QLatin1String(name);
}
} // namespace

// Numbers outside 1 to 4 give the text for an unknown method.
QString methodName(int method) {
    switch (method) {
    case 1:
        return QCoreApplication::translate("ReportTexts", "国标1:1");
    case 2:
        return QCoreApplication::translate("ReportTexts", "涤纶2:3");
    case 3:
        return QCoreApplication::translate("ReportTexts", "邻二氯苯");
    case 4:
        return QCoreApplication::translate("ReportTexts", "聚氯乙烯");
    default:
        return QCoreApplication::translate("ReportTexts", "未知");
    }
}

// The label follows the figure that resultFigure picks for the method, so name and unit change
// together.
QString resultName(int method) {
    return resultFigure(method) == ReportFigure::ViscosityNumber
               ? QCoreApplication::translate("ReportTexts", "粘数 (mL/g)")
               : QCoreApplication::translate("ReportTexts", "特性粘度 (dl/g)");
}

QString checkName(const QString& name) {
    if (name == QLatin1String("repeatability"))
        return QCoreApplication::translate("ReportTexts", "重复性");
    if (name == QLatin1String("relative_viscosity"))
        return QCoreApplication::translate("ReportTexts", "相对粘度范围");
    if (name == QLatin1String("blank_age"))
        return QCoreApplication::translate("ReportTexts", "空白时效");
    if (name == QLatin1String("control"))
        return QCoreApplication::translate("ReportTexts", "质控样");
    return name;
}

// A text that does not parse is returned as it stands. The text must carry its UTC mark: 23:30
// with a "Z" reads 07:30 on the next day at UTC+8, while without a mark Qt takes it as local time
// already and shifts nothing.
QString localTimeText(const QString& utcIso) {
    const QDateTime time = QDateTime::fromString(utcIso, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : utcIso;
}

// Reads the time as localTimeText does, but leaves the final wording to shownDateTime.
QString shownTimeText(const QString& utcIso) {
    const QDateTime time = QDateTime::fromString(utcIso, Qt::ISODateWithMs);
    return time.isValid() ? shownDateTime(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : utcIso;
}

QString meaningText(const QString& meaning) {
    if (meaning == QLatin1String("reviewed"))
        return QCoreApplication::translate("ReportTexts", "审核");
    if (meaning == QLatin1String("approved"))
        return QCoreApplication::translate("ReportTexts", "批准");
    if (meaning == QLatin1String("rejected"))
        return QCoreApplication::translate("ReportTexts", "拒绝");
    return meaning;
}

QString endReasonText(const QString& reason) {
    if (reason == RunRecord::kEndResult)
        return QCoreApplication::translate("ReportTexts", "完成");
    if (reason == RunRecord::kEndStopped)
        return QCoreApplication::translate("ReportTexts", "停止");
    if (reason == RunRecord::kEndFault)
        return QCoreApplication::translate("ReportTexts", "故障停止");
    if (reason == RunRecord::kEndRejected)
        return QCoreApplication::translate("ReportTexts", "结果无效");
    if (reason == RunRecord::kEndLineLost)
        return QCoreApplication::translate("ReportTexts", "串口断开");
    return reason;
}

QString figureText(ReportFigure figure, const std::optional<float>& value) {
    return value ? reportFigureText(figure, *value).trimmed() : kNone;
}

// The method matters only for the control check, whose value is written with the figure and unit
// of that method's result.
QString checkValueText(const RunCheck& check, int method) {
    if (!check.value)
        return kNone;
    const double value = *check.value;
    if (isCheck(check, "repeatability"))
        // Judged in hundredths of a second, as the flow times are printed.
        return QString::number(value, 'f', 2) + QStringLiteral(" s");
    if (isCheck(check, "relative_viscosity"))
        return QString::number(value, 'f', 4);
    if (isCheck(check, "blank_age"))
        return QCoreApplication::translate("ReportTexts", "%1 小时")
            .arg(QString::number(value, 'f', 1));
    if (isCheck(check, "control"))
        return reportFigureText(resultFigure(method), float(value)).trimmed() + QLatin1Char(' ') +
               resultUnit(method);
    // A check without a format of its own gets up to six significant digits, so 0.12345678 reads
    // 0.123457.
    return QString::number(value, 'g', 6);
}

// A limit is reworded only when its text has the form expected for its check. Otherwise the branch
// falls through to the last line, which shows the stored text itself, or a dash when it is empty.
QString checkLimitText(const RunCheck& check, int method) {
    if (isCheck(check, "repeatability")) {
        if (limitNumber(check.limit))
            return QStringLiteral("±") + check.limit.trimmed() + QStringLiteral(" s");
    } else if (isCheck(check, "relative_viscosity")) {
        // "[min, max)", either end open as -inf or inf.
        static const QRegularExpression range(
            QStringLiteral("^\\[\\s*(\\S+)\\s*,\\s*(\\S+)\\s*\\)$"));
        // "[1.2, 2.0)" becomes "1.2 ≤ ηr < 2.0", and "[-inf, 2.0)" becomes "ηr < 2.0", since
        // limitNumber gives nothing for an infinite end. The captured text is reused, not the
        // parsed number, so the digits stay as stored.
        const QRegularExpressionMatch match = range.match(check.limit.trimmed());
        if (match.hasMatch()) {
            const std::optional<double> min = limitNumber(match.captured(1));
            const std::optional<double> max = limitNumber(match.captured(2));
            QString text;
            if (min)
                text = match.captured(1) + QStringLiteral(" ≤ ");
            text += QStringLiteral("ηr");
            if (max)
                text += QStringLiteral(" < ") + match.captured(2);
            return text;
        }
    } else if (isCheck(check, "blank_age")) {
        if (limitNumber(check.limit))
            return QCoreApplication::translate("ReportTexts", "≤ %1 小时")
                .arg(check.limit.trimmed());
    } else if (isCheck(check, "control")) {
        // The target and its tolerance: "1.20±0.05" gives "1.20 ± 0.05" and the unit. Both parts
        // must be numbers, and a second "±" makes three parts and leaves the text as it was.
        const QStringList parts = check.limit.split(QStringLiteral("±"));
        if (parts.size() == 2 && limitNumber(parts[0]) && limitNumber(parts[1]))
            return parts[0].trimmed() + QStringLiteral(" ± ") + parts[1].trimmed() +
                   QLatin1Char(' ') + resultUnit(method);
    }
    return check.limit.isEmpty() ? kNone : check.limit;
}
