/*
 * Turns a UnitRecord into the bytes of a report block and names the file that block belongs in.
 * The block builders join shared row helpers into one QString, and only their last step converts
 * the whole to the file's bytes. The functions here write nothing to disk; reportEndHolds() reads
 * a file back to see whether a block already stands near its end.
 */
#include "core/unit/Report.h"

#include "core/text/Gbk.h"
#include "core/unit/NumberText.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>

Q_LOGGING_CATEGORY(lcReport, "zelv.report")

namespace {
// printf's integer conversions ("%2d", "%03d", "%08d"); they do not depend on
// the locale.
QString intText(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return QString::fromLatin1(buffer);
}

// Rows 1, 2 and 3, shared by both blocks.
QString heading(const UnitRecord& unit, int portNumber) {
    // Each row brings its own leading line break, so rows can be joined in any order without
    // separators. The unit index counts from 0 and prints from 1: index 0 on port 3 reads "COM3-
    // 1单元", the blank coming from the two-character field.
    return QStringLiteral("\n   测定时间: ") + reportTimeText(unit.m_resultTime) +
           QStringLiteral("\n   通道号  : COM") + intText("%d", portNumber) + QLatin1Char('-') +
           intText("%2d", unit.m_unitIndex + 1) + QStringLiteral("单元") +
           QStringLiteral("\n   粘度管号: ") + intText("%03d", unit.m_tubeNo);
}

QString countRow(const UnitRecord& unit) {
    return QStringLiteral("\n   测试次数: ") + intText("%d", unit.m_timeCount);
}

QString timeRows(const UnitRecord& unit) {
    QString rows;
    // Bounded by the array, so a count beyond it cannot read past m_time and a negative one gives
    // no rows. countRow() prints the count as it stands.
    const int count = qBound(0, unit.m_timeCount, int(std::size(unit.m_time)));
    for (int i = 0; i < count; ++i) {
        rows += QStringLiteral("\n   ") + intText("%2d", i + 1) + QStringLiteral("------  ") +
                reportFigureText(ReportFigure::FlowTime, unit.m_time[i]) + QLatin1Char('s');
    }
    return rows;
}

QString averageRow(const UnitRecord& unit) {
    return QStringLiteral("\n   平均时间: ") +
           reportFigureText(ReportFigure::FlowTime, unit.m_avgTime) + QLatin1Char('s');
}

// The text uses \n; the file has CR LF and code page 936.
QByteArray fileBytes(QString text) {
    // The rows must hold bare \n only; a \r\n among them would come out as \r\r\n.
    return toGbk(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}
} // namespace

QString reportFigureText(ReportFigure figure, float value) {
    // "%#6.2f" and "%#6.4f": at least six characters. The # flag changes
    // nothing with decimals, so the shared fixed-point text serves.
    const int decimals =
        figure == ReportFigure::SampleWeight || figure == ReportFigure::IntrinsicViscosity ? 4 : 2;
    // Six is a minimum, not a limit: 98.5 with two decimals is padded to " 98.50", while 1234.5
    // takes seven characters.
    return fixedText(value, decimals, 6);
}

// Any method other than kMethodPvc, an unknown one included, is reported as intrinsic viscosity.
ReportFigure resultFigure(int measureMethod) {
    return measureMethod == kMethodPvc ? ReportFigure::ViscosityNumber
                                       : ReportFigure::IntrinsicViscosity;
}

QByteArray sampleReportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    QString text = heading(unit, portNumber);
    text += QStringLiteral("\n   样品号  : ") + intText("%08d", unit.m_sampleNo);
    text += countRow(unit);
    text += QStringLiteral("\n   空白时间: ") +
            reportFigureText(ReportFigure::BlankTime, unit.m_blankTime) + QLatin1Char('s');
    text += QStringLiteral("\n   样品重量: ") +
            reportFigureText(ReportFigure::SampleWeight, unit.m_sampleWeight) + QLatin1Char('g');
    text += timeRows(unit);
    text += averageRow(unit);
    // Both branches must end with the three line breaks. With the one that opens the next block
    // they leave three empty lines between blocks.
    if (resultFigure(measureMethod) == ReportFigure::ViscosityNumber) {
        text += QStringLiteral("\n       粘数: ") +
                reportFigureText(ReportFigure::ViscosityNumber, unit.m_result) +
                QStringLiteral("(mL/g)");
        text += QStringLiteral("\n        K值: ") +
                reportFigureText(ReportFigure::KValue, unit.m_kValue);
        text += QStringLiteral("\n 平均聚合度: ") +
                reportFigureText(ReportFigure::PolyDegree, unit.m_polyDegree) +
                QStringLiteral("\n\n\n");
    } else {
        text += QStringLiteral("\n   特性粘度: ") +
                reportFigureText(ReportFigure::IntrinsicViscosity, unit.m_result) +
                QStringLiteral("(dl/g)\n\n\n");
    }
    return fileBytes(text);
}

QByteArray blankReportBlock(const UnitRecord& unit, int portNumber) {
    QString text = heading(unit, portNumber) + countRow(unit) + timeRows(unit) + averageRow(unit) +
                   QStringLiteral("\n\n\n");
    return fileBytes(text);
}

QByteArray reportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    return unit.m_mode != 0 ? sampleReportBlock(unit, measureMethod, portNumber)
                            : blankReportBlock(unit, portNumber);
}

// Blank runs share one file whatever their day. A sample run goes by the local date of its result
// time, so a run that passes midnight is filed under the day it ended.
QString reportFileName(const UnitRecord& unit) {
    if (unit.m_mode == 0)
        return QStringLiteral("空白.txt");
    return QDateTime::fromSecsSinceEpoch(unit.m_resultTime).toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".txt");
}

QString reportTimeText(std::int64_t resultTime) {
    return QDateTime::fromSecsSinceEpoch(resultTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Reading stops at the first character that does not fit, without an error: " +12x" gives 12, and
// "COM3" gives 0 because no digit comes first.
int portNumberFromSetting(const QString& portSetting) {
    // As "%d" reads it: optional white space, an optional sign, digits.
    qsizetype i = 0;
    while (i < portSetting.size() && portSetting.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < portSetting.size() && (portSetting.at(i) == u'-' || portSetting.at(i) == u'+'))
        negative = portSetting.at(i++) == u'-';
    long long value = 0;
    // The cap at 2^31 keeps long digit strings from overflowing value. It is one above INT_MAX so
    // that INT_MIN can still be reached after negation; the final clamp brings the positive case
    // back into range.
    for (; i < portSetting.size() && portSetting.at(i) >= u'0' && portSetting.at(i) <= u'9'; ++i)
        value = qMin(value * 10 + (portSetting.at(i).unicode() - u'0'), 1LL << 31);
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// An empty text means there is nothing to tell the operator; MeasuringUnit::writeReport() emits
// reportFailed only for a non-empty one.
QString reportFailureText(ReportWriteResult result) {
    switch (result) {
    case ReportWriteResult::Written:
    case ReportWriteResult::Skipped:
        break;
    case ReportWriteResult::OpenFailed:
        return QStringLiteral("打开文件出错！");
    case ReportWriteResult::CreateFailed:
        return QStringLiteral("创建文件出错!");
    case ReportWriteResult::WriteFailed:
        return QStringLiteral("写入文件出错！本次报告不完整，请检查磁盘空间。");
    }
    return {};
}

bool reportEndHolds(const QString& path, const QByteArray& block) {
    QFile file(path);
    // The empty block is turned away here because contains() would find it in any file.
    if (block.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Reading starts early enough to find a block followed by up to kReportEndSearch bytes of
    // later text, and at 0 in a shorter file. Only the whole block counts, so one cut off partway
    // gives false.
    const qint64 from = std::max<qint64>(0, size - kReportEndSearch - block.size());
    if (!file.seek(from))
        return false;
    return file.readAll().contains(block);
}
