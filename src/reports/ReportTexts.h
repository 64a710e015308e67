// The Chinese names the charts and the PDF reports give the store's codes.
#pragma once

#include <QString>

// The measuring method by its number in the store (0: not known).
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

// What a method's result is: intrinsic viscosity, or the PVC viscosity number.
inline QString resultName(int method) {
    return method == 4 ? QStringLiteral("粘数 (mL/g)") : QStringLiteral("特性粘数 (dl/g)");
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
