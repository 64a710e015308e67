// The report files: one block of text per finished run, appended to the file
// of the result's day ("%y%m%d.txt") for a sample run, or to "空白.txt" for a
// blank run, both in the current directory. Other programs read these files,
// so their bytes are fixed: code page 936 (GBK), CR LF line ends, no header,
// no byte-order mark; each block starts with a line break and ends with three.
//
// File rules. A block is composed whole first and appended with one write.
// The file is never truncated: an existing file is opened for appending; a
// missing one is created, and creation never replaces a file that appeared
// meanwhile. A second program (the one on the other port) may write to the
// same files from the same folder; both hold an advisory lock on the file
// itself while they append, so blocks never interleave and neither program
// loses a report because the other holds the file. The lock is only waited
// for a bounded time (kReportLockWait): a program that holds it longer is not
// one of ours, and the block is then appended without it rather than lost.
#pragma once

#include "core/unit/UnitRecord.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

inline constexpr std::chrono::milliseconds kReportLockWait{2000};

// The figures a block prints, each with the decimals the block gives it.
enum class ReportFigure {
    FlowTime,           // s, 2 decimals (also the average time)
    BlankTime,          // s, 2 decimals
    SampleWeight,       // g, 4 decimals
    IntrinsicViscosity, // 特性粘度, dl/g, 4 decimals
    ViscosityNumber,    // 粘数 (PVC), mL/g, 2 decimals
    KValue,             // K值 (PVC), 2 decimals
    PolyDegree,         // 平均聚合度 (PVC), 2 decimals
};

// A figure exactly as the block prints it: "%#6.<decimals>f", right-aligned
// in six characters, a non-finite value as its word (see NumberText.h).
// Whatever else shows a run's figures (the results window, the PDF report)
// prints them with this, so they read as in the report file.
QString reportFigureText(ReportFigure figure, float value);

// The figure the result of `measureMethod` is: the PVC viscosity number for
// the PVC method, the intrinsic viscosity for every other value.
ReportFigure resultFigure(int measureMethod);

// The sample run's block: time, channel, tube, sample, count, blank time,
// weight, the flow times, the average and the figures of `measureMethod`
// (three PVC lines for 4, the intrinsic viscosity for every other value).
QByteArray sampleReportBlock(const UnitRecord& unit, int measureMethod, int portNumber);

// The blank run's block: time, channel, tube, count, flow times, average.
QByteArray blankReportBlock(const UnitRecord& unit, int portNumber);

// The block the unit's writer appends for this run: sample or blank by m_mode.
QByteArray reportBlock(const UnitRecord& unit, int measureMethod, int portNumber);

// "%y%m%d.txt" from the local date of m_resultTime for a sample run, so a
// result after midnight goes to the next day's file; "空白.txt" for a blank run.
// A bare name: the file lies in the current directory. On disk the name takes
// the file system's encoding (UTF-8 here, UTF-16 on Windows), as every program
// of this machine spells it; only the files' contents are code page 936.
QString reportFileName(const UnitRecord& unit);

// The result time as the report prints it: local "%Y-%m-%d %H:%M".
QString reportTimeText(std::int64_t resultTime);

// The port number, the first number of the setting text "%d,%d,%c,%d,%d";
// 0 when the text does not begin with a number.
int portNumberFromSetting(const QString& portSetting);

enum class ReportWriteResult {
    Written,      // the whole block is in the file
    Skipped,      // the caller's step under the lock decided against appending
    OpenFailed,   // the file exists but could not be opened for appending
    CreateFailed, // the file could not be created (or exists and cannot be read)
    WriteFailed,  // writing or closing failed (disk full); part of the block may be there
};

// The operator's message for a failed append (empty for Written): the texts
// the writer has always shown for a file it cannot open or create, and one for
// a block that could not be written whole (a full disk, a removed medium).
QString reportFailureText(ReportWriteResult result);

// Appends `block` to the file at `path` under the rules above. `underLock`,
// when given, runs once the file is open and locked, just before the block
// is written; false: nothing is written (Skipped). Whatever it notes is
// thus in place before the block is, and another writer of the file that
// takes the lock sees the block either whole or not begun.
ReportWriteResult appendReport(const QString& path, const QByteArray& block,
                               const std::function<bool()>& underLock = {});

// How much of a report file's end reportEndHolds() reads: many days of
// blocks from six units, and a read that stays quick.
inline constexpr qint64 kReportEndSearch = 1 << 20;

// Whether `block` stands, byte for byte, within the last kReportEndSearch
// bytes of the file at `path` (false when the file cannot be read).
bool reportEndHolds(const QString& path, const QByteArray& block);
