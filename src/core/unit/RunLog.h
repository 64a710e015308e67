// The lines a unit appends to its run log while a test runs. The unit and
// zelv-calc both take them from here, so the tool shows what the unit shows.
// They are read, never written to a file, so they speak the operator's
// language: the Chinese shown here, or its English ("Warm-up    1: 12.50s").
#pragma once

#include "core/unit/UnitRecord.h"

#include <QString>
#include <QStringList>

class QTime;

// A warm-up run's flow time: "预热  %2d: %.2fs".
QString warmupLine(int k, float t);

// A timed run's flow time: "测定  %2d: %.2fs".
QString measureLine(int k, float t);

// The result's average flow time: "平均时间: %.2fs". The unit appends it before
// the figures are computed.
QString averageLine(const UnitRecord& unit);

// The figure lines appended after the calculation: none for a blank run; for
// the PVC method " ", "粘数：…(mL/g)", "K值：…", "平均聚合度:", "    …";
// for every other method value "粘度值  : %.4f" and "          (dl/g)".
QStringList figureLines(const UnitRecord& unit, int measureMethod);

// AverageLine followed by FigureLines: everything a result adds to the log.
QStringList resultLines(const UnitRecord& unit, int measureMethod);

// A result frame reaching a unit that asked for no run: its flow times
// "结果  %2d: %.2fs" (none for a frame the unit cannot read), then the note
// "未请求测定，不记录". Nothing of it enters the figures or the reports.
QStringList unaskedResultLines(const float* times, int count);

// A run that has heard nothing from the instrument for long: "hh:mm:ss起未收到数据"
// with the time the unit last heard from it.
QString silenceLine(const QTime& lastHeard);

// A fault the instrument reported for the unit: "hh:mm:ss " and its fault
// text ("上光路异常"), or "异常" for a fault byte without a text.
QString faultLine(const QTime& when, const QString& faultText);
