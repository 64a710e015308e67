#include "core/unit/RunLog.h"

#include "core/unit/NumberText.h"
#include "core/unit/Viscosity.h"

#include <QTime>

namespace {
QString CountedTime(const QString& label, int k, float t) {
    return label + QString::number(k).rightJustified(2, QLatin1Char(' ')) + QStringLiteral(": ") +
           FixedText(t, 2) + QLatin1Char('s');
}
} // namespace

QString WarmupLine(int k, float t) {
    return CountedTime(QStringLiteral("预热  "), k, t);
}

QString MeasureLine(int k, float t) {
    return CountedTime(QStringLiteral("测定  "), k, t);
}

QString AverageLine(const UnitRecord& unit) {
    return QStringLiteral("平均时间: ") + FixedText(unit.m_fAvgTime, 2) + QLatin1Char('s');
}

QStringList FigureLines(const UnitRecord& unit, int measureMethod) {
    if (unit.m_nMode == 0)
        return {};
    if (measureMethod == kMethodPvc) {
        return {
            QStringLiteral(" "),
            QStringLiteral("粘数：") + FixedText(unit.m_fResult, 2) + QStringLiteral("(mL/g)"),
            QStringLiteral("K值：") + FixedText(unit.m_fKValue, 2),
            QStringLiteral("平均聚合度:"),
            QStringLiteral("    ") + FixedText(unit.m_fPolyDegree, 2),
        };
    }
    return {
        QStringLiteral("粘度值  : ") + FixedText(unit.m_fResult, 4),
        QStringLiteral("          (dl/g)"),
    };
}

QStringList ResultLines(const UnitRecord& unit, int measureMethod) {
    return QStringList{AverageLine(unit)} + FigureLines(unit, measureMethod);
}

QStringList UnaskedResultLines(const float* times, int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(CountedTime(QStringLiteral("结果  "), i + 1, times[i]));
    lines.append(QStringLiteral("未请求测定，不记录"));
    return lines;
}

QString SilenceLine(const QTime& lastHeard) {
    return lastHeard.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("起未收到数据");
}
