// The runs the report tests build their blocks from, and the labels of the
// blocks as code page 936 bytes.
#pragma once

#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cstdint>
#include <vector>

// The labels as code page 936 bytes.
#define CE_DING_SHI_JIAN "\xB2\xE2\xB6\xA8\xCA\xB1\xBC\xE4"          // 测定时间
// Each label is a macro, not a constant, so that it can join neighbouring literals at compile
// time. Keep text after a label in a literal of its own: a hex escape takes in every hex digit
// that follows it.
#define TONG_DAO_HAO "\xCD\xA8\xB5\xC0\xBA\xC5"                      // 通道号
#define DAN_YUAN "\xB5\xA5\xD4\xAA"                                  // 单元
#define NIAN_DU_GUAN_HAO "\xD5\xB3\xB6\xC8\xB9\xDC\xBA\xC5"          // 粘度管号
#define YANG_PIN_HAO "\xD1\xF9\xC6\xB7\xBA\xC5"                      // 样品号
#define CE_SHI_CI_SHU "\xB2\xE2\xCA\xD4\xB4\xCE\xCA\xFD"             // 测试次数
#define KONG_BAI_SHI_JIAN "\xBF\xD5\xB0\xD7\xCA\xB1\xBC\xE4"         // 空白时间
#define YANG_PIN_ZHONG_LIANG "\xD1\xF9\xC6\xB7\xD6\xD8\xC1\xBF"      // 样品重量
#define PING_JUN_SHI_JIAN "\xC6\xBD\xBE\xF9\xCA\xB1\xBC\xE4"         // 平均时间
#define TE_XING_NIAN_DU "\xCC\xD8\xD0\xD4\xD5\xB3\xB6\xC8"           // 特性粘度
#define NIAN_SHU "\xD5\xB3\xCA\xFD"                                  // 粘数
#define ZHI "\xD6\xB5"                                               // 值
#define PING_JUN_JU_HE_DU "\xC6\xBD\xBE\xF9\xBE\xDB\xBA\xCF\xB6\xC8" // 平均聚合度

namespace report_cases {
// Copies the bytes without conversion, up to the first zero byte.
inline QByteArray commandBytes(const char* literal) {
    return QByteArray(literal);
}

inline std::int64_t utc(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch();
}

// Tests set just the fields they care about by designated initialisers, which must follow the
// order of declaration; moving a field breaks them.
struct RunCase {
    int mode = 1;
    int method = 1;
    int port = 1;
    // Counted from 1; recordOf stores it from 0, so unit 1 becomes index 0.
    int unit = 1;
    int tube = 0;
    int sample = 0;
    float blank = 100.0f;
    float weight = 0.125f;
    std::vector<float> times;
    // Matches the --at time that the test with two programs passes under TZ=UTC.
    std::int64_t at = utc(2024, 5, 8, 9, 30);
};

inline UnitRecord recordOf(const RunCase& run) {
    UnitRecord unit;
    unit.m_mode = run.mode;
    unit.m_unitIndex = run.unit - 1;
    unit.m_tubeNo = run.tube;
    unit.m_sampleNo = run.sample;
    unit.m_blankTime = run.blank;
    unit.m_sampleWeight = run.weight;
    // The times go in before computeFigures, which fills in the figures of the finished run.
    takeResult(unit, run.times.data(), int(run.times.size()), run.at);
    computeFigures(unit, run.method);
    return unit;
}

inline QByteArray reportOf(const RunCase& run) {
    return reportBlock(recordOf(run), run.method, run.port);
}

// An unreadable file gives a marker, so a comparison does not mistake it for an empty one.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT leaves this function but not the calling test. Existing content is replaced.
inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace report_cases

using namespace report_cases;
