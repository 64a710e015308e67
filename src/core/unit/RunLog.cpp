#include "core/unit/RunLog.h"

#include "core/unit/NumberText.h"
#include "core/unit/Viscosity.h"

#include <QTime>

namespace {
QString countedTime(const QString& label, int k, float t) {
    return label + QString::number(k).rightJustified(2, QLatin1Char(' ')) + QStringLiteral(": ") +
           fixedText(t, 2) + QLatin1Char('s');
}
} // namespace

QString warmupLine(int k, float t) {
    return countedTime(QStringLiteral("预热  "), k, t);
}

QString measureLine(int k, float t) {
    return countedTime(QStringLiteral("测定  "), k, t);
}

QString averageLine(const UnitRecord& unit) {
    return QStringLiteral("平均时间: ") + fixedText(unit.m_avgTime, 2) + QLatin1Char('s');
}

QStringList figureLines(const UnitRecord& unit, int measureMethod) {
    if (unit.m_mode == 0)
        return {};
    if (measureMethod == kMethodPvc) {
        return {
            QStringLiteral(" "),
            QStringLiteral("粘数：") + fixedText(unit.m_result, 2) + QStringLiteral("(mL/g)"),
            QStringLiteral("K值：") + fixedText(unit.m_kValue, 2),
            QStringLiteral("平均聚合度:"),
            QStringLiteral("    ") + fixedText(unit.m_polyDegree, 2),
        };
    }
    return {
        QStringLiteral("粘度值  : ") + fixedText(unit.m_result, 4),
        QStringLiteral("          (dl/g)"),
    };
}

QStringList resultLines(const UnitRecord& unit, int measureMethod) {
    return QStringList{averageLine(unit)} + figureLines(unit, measureMethod);
}

QStringList unaskedResultLines(const float* times, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(countedTime(QStringLiteral("结果  "), i + 1, times[i]));
    lines.append(QStringLiteral("未请求测定，不记录"));
    return lines;
}

QString silenceLine(const QTime& lastHeard) {
    return lastHeard.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("起未收到数据");
}

QString faultLine(const QTime& when, const QString& faultText) {
    return when.toString(QStringLiteral("HH:mm:ss ")) +
           (faultText.isEmpty() ? QStringLiteral("异常") : faultText);
}
