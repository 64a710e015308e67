#include "reports/ReportTexts.h"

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

QString localTimeText(const QString& utcIso) {
    const QDateTime time = QDateTime::fromString(utcIso, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          : utcIso;
}

QString meaningText(const QString& meaning) {
    if (meaning == QLatin1String("reviewed"))
        return QStringLiteral("审核");
    if (meaning == QLatin1String("approved"))
        return QStringLiteral("批准");
    if (meaning == QLatin1String("rejected"))
        return QStringLiteral("拒绝");
    return meaning;
}

QString endReasonText(const QString& reason) {
    if (reason == RunRecord::kEndResult)
        return QStringLiteral("完成");
    if (reason == RunRecord::kEndStopped)
        return QStringLiteral("停止");
    if (reason == RunRecord::kEndFault)
        return QStringLiteral("故障停止");
    if (reason == RunRecord::kEndRejected)
        return QStringLiteral("结果无效");
    if (reason == RunRecord::kEndLineLost)
        return QStringLiteral("串口断开");
    return reason;
}

QString figureText(ReportFigure figure, const std::optional<float>& value) {
    return value ? reportFigureText(figure, *value).trimmed() : kNone;
}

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
        return QString::number(value, 'f', 1) + QStringLiteral(" 小时");
    if (isCheck(check, "control"))
        return reportFigureText(resultFigure(method), float(value)).trimmed() + QLatin1Char(' ') +
               resultUnit(method);
    return QString::number(value, 'g', 6);
}

QString checkLimitText(const RunCheck& check, int method) {
    if (isCheck(check, "repeatability")) {
        if (limitNumber(check.limit))
            return QStringLiteral("±") + check.limit.trimmed() + QStringLiteral(" s");
    } else if (isCheck(check, "relative_viscosity")) {
        // "[min, max)", either end open as -inf or inf.
        static const QRegularExpression range(
            QStringLiteral("^\\[\\s*(\\S+)\\s*,\\s*(\\S+)\\s*\\)$"));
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
            return QStringLiteral("≤ ") + check.limit.trimmed() + QStringLiteral(" 小时");
    } else if (isCheck(check, "control")) {
        const QStringList parts = check.limit.split(QStringLiteral("±"));
        if (parts.size() == 2 && limitNumber(parts[0]) && limitNumber(parts[1]))
            return parts[0].trimmed() + QStringLiteral(" ± ") + parts[1].trimmed() +
                   QLatin1Char(' ') + resultUnit(method);
    }
    return check.limit.isEmpty() ? kNone : check.limit;
}
