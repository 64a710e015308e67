// The protocol trace: what it makes of each kind of block, the lines of a
// real presence exchange between the station's link and a line played on a
// pseudo-terminal, and what happens when its file cannot be written.
#include "core/link/ProtocolTrace.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"

#include "Pty.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// The element count is used as the byte count, so the container must hold single bytes in one
// contiguous run. QByteArray copies them, which lets callers pass a temporary such as a freshly
// encoded command.
template <typename Container> QByteArray bytes(const Container& c) {
    return QByteArray(reinterpret_cast<const char*>(c.data()), qsizetype(c.size()));
}

// The frame is eight bytes long: two of header, the unit, the type and a four-byte time. The
// split-frame cases below cut it after six.
QByteArray timeFrame(int unit, std::uint8_t type, float seconds) {
    return bytes(encodeTimeFrame(unit, type, seconds));
}

// A file that cannot be opened reads as empty, so a caller that polls simply tries again.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SummaryCase {
    const char* what;
    TraceDirection direction;
    QByteArray block;
    const char* summary; // the file's words
    const char* chinese; // the trace window's
};

const auto kTx = TraceDirection::Sent;
const auto kRx = TraceDirection::Received;
} // namespace

// Each block is summarised on its own, with no memory of the one before. That is why the first six
// bytes of a split time frame still name their unit, while the remaining two have no header and
// read as an unknown block. The names of statuses and faults stay Chinese in the file's English
// words too.
TEST(ProtocolTraceSummary, EachKindOfBlockReadsAsTheStationReadsIt) {
    // An acknowledgement takes only its four bytes, so the five-byte status frame behind it is
    // counted as ignored, not read. Unit numbers are shown after wrapping: 8 becomes (8 - 1) % 6 =
    // 1, the second unit.
    const std::vector<SummaryCase> cases = {
        {"poll", kTx, bytes(encodePresenceQuery()), "presence query", "查询在位单元"},
        {"confirmation", kTx, bytes(encodePresenceConfirm()), "presence confirmation",
         "确认在位单元"},
        {"start", kTx, bytes(encodeStartRun(2, 2, 3)), "start unit 2: 2 warm-up, 3 timed",
         "启动单元2：预热 2 次，测定 3 次"},
        {"stop", kTx, bytes(encodeStopRun(4)), "stop unit 4", "停止单元4"},
        {"not a command", kTx, QByteArray::fromHex("1234"), "unknown block", "无法识别的数据"},
        {"list", kRx, bytes(encodePresenceList({true, true, false, true, true, true})),
         "presence list: 1 2 4 5 6, unit 3 absent", "在位单元：1 2 4 5 6，单元 3 不在位"},
        {"list, two absent", kRx, bytes(encodePresenceList({false, true, true, true, true, false})),
         "presence list: 2 3 4 5, units 1 6 absent", "在位单元：2 3 4 5，单元 1 6 不在位"},
        {"empty list", kRx, QByteArray::fromHex("FFF0"), "presence list: none", "在位单元：无"},
        {"acknowledgement", kRx, bytes(encodeStartAck(2)), "acknowledge unit 2", "单元2 确认启动"},
        {"acknowledgement with a frame behind it", kRx,
         bytes(encodeStartAck(2)) + bytes(encodeStatusFrame(2, 0x02)),
         "acknowledge unit 2; 5 byte(s) ignored", "单元2 确认启动；忽略 5 字节"},
        {"status", kRx, bytes(encodeStatusFrame(3, 0x06)), "unit 3 status 6 (计时)",
         "单元3 状态 6（计时）"},
        {"fault", kRx, bytes(encodeStatusFrame(2, 0x19)), "unit 2 fault 9 (上光路异常)",
         "单元2 故障 9（上光路异常）"},
        {"unit 8 is unit 2", kRx, bytes(encodeStatusFrame(8, 0x01)), "unit 2 status 1 (就绪)",
         "单元2 状态 1（就绪）"},
        {"warm-up", kRx, timeFrame(1, Wire::kTypeWarmupTime, 137.5f),
         "unit 1 warm-up time 137.50 s", "单元1 预热 137.50s"},
        {"timed", kRx, timeFrame(1, Wire::kTypeMeasureTime, 138.0f), "unit 1 timed time 138.00 s",
         "单元1 测定 138.00s"},
        {"result", kRx, bytes(encodeResultFrame(1, 3, {137.5f, 138.0f, 138.5f})),
         "unit 1 result: 3 times 137.50 138.00 138.50", "单元1 结果：3 次 137.50 138.00 138.50"},
        {"several frames", kRx,
         bytes(encodeStatusFrame(4, 0x07)) + timeFrame(4, Wire::kTypeMeasureTime, 99.25f) +
             bytes(encodeStatusFrame(5, 0x02)),
         "unit 4 status 7 (计时结束); unit 4 timed time 99.25 s; unit 5 status 2 (调光栅)",
         "单元4 状态 7（计时结束）；单元4 测定 99.25s；单元5 状态 2（调光栅）"},
        {"first half of a split frame", kRx, timeFrame(1, Wire::kTypeMeasureTime, 138.0f).left(6),
         "unit 1 frame cut short (6 byte(s))", "单元1 数据帧不完整（6 字节）"},
        {"second half of a split frame", kRx, timeFrame(1, Wire::kTypeMeasureTime, 138.0f).mid(6),
         "unknown block", "无法识别的数据"},
        {"garbage", kRx, QByteArray::fromHex("0011223344"), "unknown block", "无法识别的数据"},
        {"unknown frame type", kRx, QByteArray::fromHex("F0E0010700"),
         "unit 1 unknown frame type 07", "单元1 未知数据帧类型 07"},
        {"bad result count", kRx, QByteArray::fromHex("F0E0010309"),
         "unit 1 result with bad count 9", "单元1 结果次数无效 9"},
        {"bytes after the frames", kRx, bytes(encodeStatusFrame(1, 0x01)) + "\xAA\xBB",
         "unit 1 status 1 (就绪); 2 byte(s) ignored", "单元1 状态 1（就绪）；忽略 2 字节"},
    };
    for (const SummaryCase& c : cases) {
        // Called without a language, the summary comes in the file's words; the window has to ask
        // for Chinese.
        EXPECT_EQ(traceSummary(c.direction, c.block), QString::fromUtf8(c.summary)) << c.what;
        EXPECT_EQ(traceSummary(c.direction, c.block, TraceLanguage::Chinese),
                  QString::fromUtf8(c.chinese))
            << c.what;
    }
}

TEST(ProtocolTraceSummary, ALineHoldsTheLocalTimeTheDirectionTheHexAndTheSummary) {
    // Built in local time and printed in local time, so the expected text does not depend on the
    // time zone of the machine.
    const QDateTime at(QDate(2026, 12, 15), QTime(10, 51, 2, 123));
    EXPECT_EQ(traceLine(at.toMSecsSinceEpoch(), kTx, bytes(encodePresenceQuery())),
              QStringLiteral("2026-12-15 10:51:02.123 tx FF F0 01 00 | presence query"));
    // The hex shows the byte as it came, 0A, while the summary names the unit it stands for: (10 -
    // 1) % 6 = 3, the fourth.
    EXPECT_EQ(traceLine(at.toMSecsSinceEpoch(), kRx, bytes(encodeStartAck(10))),
              QStringLiteral("2026-12-15 10:51:02.123 rx FF FE 02 0A | acknowledge unit 4"));
    EXPECT_EQ(
        traceLine(at.toMSecsSinceEpoch(), kRx, bytes(encodeStartAck(10)), TraceLanguage::Chinese),
        QStringLiteral("2026-12-15 10:51:02.123 rx FF FE 02 0A | 单元4 确认启动"));
}

// The station's link with its six units on a pseudo-terminal the test plays.
class ProtocolTraceOnTheLine : public ::testing::Test {
protected:
    // The environment variable gives the link the pseudo-terminal as its first port, so it must be
    // set before a test calls start(1). If an ASSERT fails here, GoogleTest skips the test body
    // but still runs TearDown.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.isValid());
        qputenv("ZELV_COM1", pty.slavePath().toLocal8Bit());
        settings.setTubeFileFolder(dir.path());
        for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
            // The vector owns the units and the link is handed a bare pointer, so a unit must stay
            // in the vector while the link works with it.
            units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
            link.registerUnit(units.back().get());
        }
    }
    // The units were built on the settings and the link, so they go while both still exist.
    // Unsetting the variable keeps this terminal's path from reaching later tests in the same
    // process.
    void TearDown() override {
        units.clear();
        qunsetenv("ZELV_COM1");
    }

    QString tracePath() const { return dir.filePath(QStringLiteral("line.trace")); }

    // Plays the instrument's side of the greeting.
    void presenceExchange() {
        // The link must already be started, as it speaks first. The list is sent only after the
        // query has been read, and the confirmation is expected only after the list. The absent
        // third unit travels as 0x13 between 02 and 04.
        ASSERT_EQ(pty.read(4, 5000), bytes(encodePresenceQuery()));
        ASSERT_TRUE(pty.write(bytes(encodePresenceList({true, true, false, true, true, true}))));
        ASSERT_EQ(pty.read(4, 5000), bytes(encodePresenceConfirm()));
    }

    // The file once it holds `text` (or the deadline passed).
    QString traceFileWith(const QString& text) {
        QString content;
        // The outcome of the wait is dropped on purpose: the content is returned either way, so
        // the caller's own check fails with the text that did arrive. qWaitFor keeps the event
        // loop running meanwhile.
        [[maybe_unused]] const bool found = QTest::qWaitFor(
            [&] {
                // Flushed on each try, so that lines still held back by the trace can reach the
                // file before it is read.
                trace.flush();
                content = QString::fromUtf8(readAll(tracePath()));
                return content.contains(text);
            },
            5000);
        return content;
    }

    // Members are destroyed in reverse order, so this order matters: the units go first, then the
    // link, then the trace the link points to, and the folder holding the file last.
    QTemporaryDir dir;
    PtyPair pty;
    StationSettings settings;
    ProtocolTrace trace; // outlives the link
    LinkSupervisor link;
    std::vector<std::unique_ptr<MeasuringUnit>> units;
};

TEST_F(ProtocolTraceOnTheLine, APresenceExchangeIsWrittenLineByLineInOrder) {
    ASSERT_TRUE(trace.openFile(tracePath()));
    QStringList announced;
    QObject::connect(&trace, &ProtocolTrace::lineTraced, &trace,
                     [&announced](const QString& line) { announced << line; });
    // The trace is attached and listened to before the link starts; otherwise the opening query
    // could go by unrecorded.
    link.setTrace(&trace);
    ASSERT_TRUE(link.start(1));
    presenceExchange();

    // The confirmation is the last block of the exchange, so once it is in the file the two lines
    // before it should be there as well.
    const QString content = traceFileWith(QStringLiteral("presence confirmation"));
    const QStringList lines = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << content.toStdString();
    // Only the shape of the stamp is checked, since the time itself varies. The rest of each line
    // is escaped before it joins the pattern, because a bare | would split it into alternatives.
    const QString stamp = QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
    const QStringList expected = {
        QStringLiteral("tx FF F0 01 00 | presence query"),
        QStringLiteral("rx FF F0 01 02 13 04 05 06 | presence list: 1 2 4 5 6, unit 3 absent"),
        QStringLiteral("tx FF FE 04 00 | presence confirmation")};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression(stamp + QRegularExpression::escape(expected[i]) + '$')
                        .match(lines[i])
                        .hasMatch())
            << lines[i].toStdString();
    // The live watchers see the same blocks, in the window's words.
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced.size() == 3; }, 5000));
    const QStringList shown = {
        QStringLiteral("tx FF F0 01 00 | 查询在位单元"),
        QStringLiteral("rx FF F0 01 02 13 04 05 06 | 在位单元：1 2 4 5 6，单元 3 不在位"),
        QStringLiteral("tx FF FE 04 00 | 确认在位单元")};
    // The wait above only records a failure and goes on, so the size is asserted again before the
    // list is indexed.
    ASSERT_EQ(announced.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // 24 characters cover the date, the time with milliseconds and the space after it. Equal
        // stamps mean that the file and the window share one time for a block.
        EXPECT_EQ(announced[i].left(24), lines[i].left(24)) << "the same time stamp";
        EXPECT_TRUE(announced[i].endsWith(QLatin1Char(' ') + shown[i]))
            << announced[i].toStdString();
    }
}

TEST_F(ProtocolTraceOnTheLine, AnExistingFileIsAppendedTo) {
    {
        // The inner scope closes this file before the trace opens the same path, so the earlier
        // line is already on disk.
        QFile earlier(tracePath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier session\n");
    }
    ASSERT_TRUE(trace.openFile(tracePath()));
    link.setTrace(&trace);
    ASSERT_TRUE(link.start(1));
    presenceExchange();
    const QString content = traceFileWith(QStringLiteral("presence confirmation"));
    EXPECT_TRUE(content.startsWith(QStringLiteral("an earlier session\n")));
}

TEST(ProtocolTraceFile, AFolderCannotBeOpenedAndSaysWhy) {
    QTemporaryDir dir;
    ProtocolTrace trace;
    QString error;
    // The folder exists, but it cannot be opened as a file for writing. The file name stays empty
    // afterwards, which tells a caller that no file is in use.
    EXPECT_FALSE(trace.openFile(dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(trace.fileName().isEmpty());
}

TEST(ProtocolTraceFile, AFailedWriteIsReportedOnceAndTheLinesGoOnBeingAnnounced) {
    // On Linux this device opens normally and then fails each write as if the disk were full.
    // Systems without it skip the test.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    ProtocolTrace trace;
    ASSERT_TRUE(trace.openFile(QStringLiteral("/dev/full")));
    QStringList failures;
    QStringList announced;
    QObject::connect(&trace, &ProtocolTrace::writeFailed, &trace,
                     [&failures](const QString& reason) { failures << reason; });
    QObject::connect(&trace, &ProtocolTrace::lineTraced, &trace,
                     [&announced](const QString& line) { announced << line; });
    // Without a flush in each round the three blocks might go out in one write, and a single
    // failure report would then prove nothing.
    for (int i = 0; i < 3; ++i) {
        trace.record(kTx, bytes(encodePresenceQuery()));
        trace.flush(); // one write per block, so each could fail
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced.size() == 3; }, 5000));
    // The first failure makes the trace give up its file, which empties the name. The later blocks
    // are still announced but cause no second report.
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(trace.fileName().isEmpty());
}
