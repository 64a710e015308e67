/*
 * Turns a unit's flow times, figures and faults into translated lines of text, holding no state
 * and leaving the appending to the caller. Lines with a run number share one helper, and the lines
 * of a whole result are the average followed by the figures. The figures are printed as stored, so
 * they must have been computed for the same method beforehand.
 */
#include "core/unit/RunLog.h"

#include "core/unit/NumberText.h"
#include "core/unit/Viscosity.h"

#include <QCoreApplication>
#include <QTime>

// The log is read in the window and printed by the tools, never written to a
// file: its words follow the operator's language. The numbers keep their
// fixed formats in both.
namespace {
// "%1" the run's number right-justified to two places, "%2" the flow time.
QString countedTime(const char* line, int k, float t) {
    // The source text arrives as a variable, so each caller marks its literal with
    // QT_TRANSLATE_NOOP for the translation tools to find. Run 3 becomes " 3", which keeps the
    // colons aligned with those of a two-digit run.
    return QCoreApplication::translate("RunLog", line)
        .arg(QString::number(k).rightJustified(2, QLatin1Char(' ')), fixedText(t, 2));
}
} // namespace

QString warmupLine(int k, float t) {
    return countedTime(QT_TRANSLATE_NOOP("RunLog", "预热  %1: %2s"), k, t);
}

QString measureLine(int k, float t) {
    return countedTime(QT_TRANSLATE_NOOP("RunLog", "测定  %1: %2s"), k, t);
}

QString averageLine(const UnitRecord& unit) {
    return QCoreApplication::translate("RunLog", "平均时间: %1s").arg(fixedText(unit.m_avgTime, 2));
}

QStringList figureLines(const UnitRecord& unit, int measureMethod) {
    // A blank run's K value and polymerisation degree may still be those of an earlier sample run,
    // so none of the figures is shown.
    if (unit.m_mode == 0)
        return {};
    if (measureMethod == kMethodPvc) {
        return {
            QStringLiteral(" "),
            QCoreApplication::translate("RunLog", "粘数：%1(mL/g)")
                .arg(fixedText(unit.m_result, 2)),
            QCoreApplication::translate("RunLog", "K值：%1").arg(fixedText(unit.m_kValue, 2)),
            QCoreApplication::translate("RunLog", "平均聚合度:"),
            QStringLiteral("    ") + fixedText(unit.m_polyDegree, 2),
        };
    }
    // A method outside 1..4 also ends here and shows the zero that computeFigures() stored.
    return {
        QCoreApplication::translate("RunLog", "粘度值  : %1").arg(fixedText(unit.m_result, 4)),
        QStringLiteral("          (dl/g)"),
    };
}

QStringList resultLines(const UnitRecord& unit, int measureMethod) {
    // The average is wrapped in a list so that + joins two lists: six lines for a PVC sample,
    // three for another sample, one for a blank run.
    return QStringList{averageLine(unit)} + figureLines(unit, measureMethod);
}

QStringList unaskedResultLines(const float* times, int count) {
    QStringList lines;
    // `times` must hold `count` entries; with a count of 0 it is not read and only the note
    // remains.
    for (int i = 0; i < count; ++i)
        lines.append(countedTime(QT_TRANSLATE_NOOP("RunLog", "结果  %1: %2s"), i + 1, times[i]));
    lines.append(QCoreApplication::translate("RunLog", "未请求测定，不记录"));
    return lines;
}

QString silenceLine(const QTime& lastHeard) {
    return QCoreApplication::translate("RunLog", "%1起未收到数据")
        .arg(lastHeard.toString(QStringLiteral("HH:mm:ss")));
}

QString faultLine(const QTime& when, const QString& faultText) {
    // The space after the seconds belongs to the time format and separates the two parts.
    return when.toString(QStringLiteral("HH:mm:ss ")) +
           (faultText.isEmpty() ? QCoreApplication::translate("RunLog", "异常") : faultText);
}
