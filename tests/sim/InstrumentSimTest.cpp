// The simulator in process, on a pseudo-terminal, heard through the station's
// own serial channel: blocks arrive exactly as the station would see them.
#include "InstrumentSimulator.h"
#include "Pty.h"
#include "SimHost.h"

#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {
QByteArray cmd(const Command4& c) {
    return toBytes(c);
}
QByteArray cmd(const Command6& c) {
    return toBytes(c);
}

bool isAck(const QByteArray& block, int unit) {
    return block == cmd(encodeStartAck(unit));
}
bool isPresenceList(const QByteArray& block) {
    return classify(block) == BlockKind::PresenceList;
}

// What a unit must report for W warm-up and M timed runs: per run the status
// codes 2..7 then its time frame, after the last run the result, 8 and 1.
std::vector<std::pair<int, int>> expectedCourse(int warmups, int measures) {
    std::vector<std::pair<int, int>> course; // (type, status or 0)
    for (int run = 0; run < warmups + measures; ++run) {
        for (int s = 2; s <= 7; ++s)
            course.emplace_back(Wire::kTypeStatus, s);
        course.emplace_back(run < warmups ? Wire::kTypeWarmupTime : Wire::kTypeMeasureTime, 0);
    }
    course.emplace_back(Wire::kTypeResult, 0);
    course.emplace_back(Wire::kTypeStatus, 8);
    course.emplace_back(Wire::kTypeStatus, 1);
    return course;
}

std::vector<std::pair<int, int>> courseOf(const std::vector<WalkedFrame>& frames) {
    std::vector<std::pair<int, int>> course;
    for (const WalkedFrame& f : frames)
        course.emplace_back(f.type, f.type == Wire::kTypeStatus ? f.status() : 0);
    return course;
}

class InstrumentSimTest : public ::testing::Test {
protected:
    void start(const SimSettings& settings) {
        ASSERT_TRUE(m_pty.isValid());
        m_sim = std::make_unique<InstrumentSimulator>(m_pty.masterFd(), settings);
        ASSERT_TRUE(m_sim->start());
        ASSERT_TRUE(m_host.open(m_pty.slavePath()));
    }
    static SimSettings fast() {
        SimSettings s;
        s.m_dSpeed = 1000;
        s.m_seed = 7;
        return s;
    }
    // Starts unit n and waits for its test to end with status 1; gives the
    // index of the first block after the start.
    std::size_t runTest(int unit, int warmups, int measures) {
        const std::size_t from = m_host.blocks().size();
        m_host.send(cmd(encodeStartRun(unit, warmups, measures)));
        EXPECT_GE(m_host.waitForStatus(from, unit, 1, 20000), 0) << "the test did not end";
        return from;
    }

    PtyPair m_pty;
    std::unique_ptr<InstrumentSimulator> m_sim;
    SimHost m_host;
};

TEST_F(InstrumentSimTest, AnswersPresenceQueriesAloneAndIgnoresEverythingElse) {
    SimSettings s = fast();
    s.m_absent = {false, true, false, false, true, false};
    start(s);
    m_host.send(cmd(encodePresenceQuery()));
    ASSERT_GE(m_host.waitForBlock(0, isPresenceList, 5000), 0);
    EXPECT_EQ(m_host.blocks(), std::vector<QByteArray>{QByteArray::fromHex("FFF0011203041506")});

    // A confirmation, a stop of an idle unit, commands for no unit or an
    // absent one, and stray bytes bring no answer; the next query does.
    m_host.send(cmd(encodePresenceConfirm()) + cmd(encodeStopRun(1)) +
                cmd(encodeStartRun(7, 0, 1)) + cmd(encodeStartRun(2, 0, 1)) +
                QByteArray::fromHex("55FFFE0900FF") + cmd(encodePresenceQuery()));
    ASSERT_GE(m_host.waitForBlock(1, isPresenceList, 5000), 0);
    EXPECT_EQ(m_host.blocks().size(), 2u);
    EXPECT_EQ(m_host.blocks().back(), m_host.blocks().front());
}

TEST_F(InstrumentSimTest, AnswersOnlyFromTheNthPresenceQuery) {
    SimSettings s = fast();
    s.m_presenceAfter = 2;
    start(s);
    m_host.send(cmd(encodePresenceQuery()));
    // The start acknowledgement is the marker that the first query was taken.
    m_host.send(cmd(encodeStartRun(1, 0, 1)));
    ASSERT_GE(m_host.waitForBlock(
                  0, [](const QByteArray& b) { return isAck(b, 1); }, 5000),
              0);
    EXPECT_TRUE(isAck(m_host.blocks().front(), 1));
    const std::size_t from = m_host.blocks().size();
    m_host.send(cmd(encodePresenceQuery()));
    EXPECT_GE(m_host.waitForBlock(from, isPresenceList, 5000), 0);
}

// Two units tested at once share the line: each acknowledgement is a block of
// its own, unit frames may share blocks, and every unit reports its whole
// course with the result's times those of its timed runs.
TEST_F(InstrumentSimTest, RunsCompleteTestsOnTwoUnitsAtOnce) {
    SimSettings s = fast();
    s.m_dRatio = {1.38, 1.2, 1.2, 1.2, 1.2, 1.2};
    s.m_dBlankTime = {100, 100, 100, 100, 90, 90};
    start(s);
    m_host.send(cmd(encodeStartRun(2, 1, 3)));
    m_host.send(cmd(encodeStartRun(5, 0, 2)));
    ASSERT_GE(m_host.waitForStatus(0, 2, 1, 20000), 0);
    ASSERT_GE(m_host.waitForStatus(0, 5, 1, 20000), 0);

    // Each acknowledgement alone and before its unit's frames; every other
    // block nothing but whole unit frames.
    const auto& blocks = m_host.blocks();
    for (int unit : {2, 5}) {
        std::vector<std::size_t> acks;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (isAck(blocks[i], unit))
                acks.push_back(i);
        ASSERT_EQ(acks.size(), 1u) << unit;
        EXPECT_EQ(m_host.framesOf(unit, 0).size(), m_host.framesOf(unit, acks[0]).size());
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (isAck(blocks[i], 2) || isAck(blocks[i], 5))
            continue;
        bool whole = false;
        walkBlock(blocks[i], &whole);
        EXPECT_EQ(classify(blocks[i]), BlockKind::UnitFrames) << i;
        EXPECT_TRUE(whole) << "block " << i << " has bytes the host cannot use";
    }

    struct Expect {
        int unit, warmups, measures;
        float flow;
    };
    for (const Expect& e : {Expect{2, 1, 3, 120.0f}, Expect{5, 0, 2, 108.0f}}) {
        SCOPED_TRACE(e.unit);
        const std::vector<WalkedFrame> frames = m_host.framesOf(e.unit);
        ASSERT_EQ(courseOf(frames), expectedCourse(e.warmups, e.measures));
        std::vector<float> timed;
        for (const WalkedFrame& f : frames) {
            if (f.type == Wire::kTypeWarmupTime || f.type == Wire::kTypeMeasureTime) {
                EXPECT_NEAR(f.time(), e.flow, 0.5f);
            }
            if (f.type == Wire::kTypeMeasureTime)
                timed.push_back(f.time());
        }
        const WalkedFrame& result = frames[frames.size() - 3];
        ASSERT_EQ(std::uint8_t(result.bytes.at(4)), e.measures);
        ASSERT_EQ(result.bytes.size(), 5 + 4 * e.measures);
        for (int k = 0; k < e.measures; ++k)
            EXPECT_EQ(decodeTime(reinterpret_cast<const std::uint8_t*>(result.bytes.constData()) +
                                 5 + 4 * k),
                      timed[std::size_t(k)]);
    }
    EXPECT_FALSE(m_sim->isUnitBusy(2));
    EXPECT_FALSE(m_sim->isUnitBusy(5));
}

TEST_F(InstrumentSimTest, RepeatedStartIsAcknowledgedAgainWithoutRestarting) {
    SimSettings s = fast();
    s.m_dSpeed = 100;
    start(s);
    m_host.send(cmd(encodeStartRun(3, 0, 1)));
    const int running = m_host.waitForStatus(0, 3, 3, 5000);
    ASSERT_GE(running, 0);
    m_host.send(cmd(encodeStartRun(3, 2, 2)));
    EXPECT_GE(m_host.waitForBlock(
                  std::size_t(running) + 1, [](const QByteArray& b) { return isAck(b, 3); }, 5000),
              0);
    ASSERT_GE(m_host.waitForStatus(0, 3, 1, 20000), 0);
    EXPECT_EQ(courseOf(m_host.framesOf(3)), expectedCourse(0, 1));
}

// Repeats of a start are answered once, not one acknowledgement each: those
// that come while an acknowledgement waits in the queue or within the guard
// time after it left get none. A presence query behind a burst marks how far
// the simulator has read.
TEST_F(InstrumentSimTest, RepeatedStartsGetAtMostOneAcknowledgementPerGuardTime) {
    SimSettings s = fast();
    s.m_dSpeed = 1;      // the test stays in its first run throughout
    s.m_guardMs = 1500; // the host hears an acknowledgement well within it
    start(s);
    const QByteArray start = cmd(encodeStartRun(2, 0, 1));
    const auto isAckOf2 = [](const QByteArray& b) { return isAck(b, 2); };
    const auto acksFrom = [this](std::size_t from) {
        int acks = 0;
        for (std::size_t i = from; i < m_host.blocks().size(); ++i)
            acks += isAck(m_host.blocks()[i], 2);
        return acks;
    };

    // Five starts at once: the first is acknowledged, the rest find that
    // acknowledgement still queued.
    m_host.send(start + start + start + start + start + cmd(encodePresenceQuery()));
    const int list = m_host.waitForBlock(0, isPresenceList, 10000);
    ASSERT_GE(list, 0) << m_host.dump();
    EXPECT_EQ(acksFrom(0), 1);

    // The presence list left a guard time after the acknowledgement: a repeat
    // now is answered again, once.
    std::size_t from = m_host.blocks().size();
    m_host.send(start + start + start);
    const int again = m_host.waitForBlock(from, isAckOf2, 10000);
    ASSERT_GE(again, 0) << m_host.dump();
    // Repeated as soon as that acknowledgement is heard: within its guard time.
    m_host.send(start + cmd(encodePresenceQuery()));
    ASSERT_GE(m_host.waitForBlock(std::size_t(again) + 1, isPresenceList, 10000), 0);
    EXPECT_EQ(acksFrom(from), 1) << m_host.dump();

    // Still the one test, in its first run.
    const std::vector<std::pair<int, int>> course = courseOf(m_host.framesOf(2));
    EXPECT_EQ(std::count(course.begin(), course.end(), std::pair{int(Wire::kTypeStatus), 2}), 1);
    EXPECT_FALSE(std::count(course.begin(), course.end(), std::pair{int(Wire::kTypeResult), 0}));
    m_host.send(cmd(encodeStopRun(2)));
    EXPECT_TRUE(SimHost::waitUntil([this] { return !m_sim->isUnitBusy(2); }, 5000));
}

// Once a test's result is out, starts that still come are repeats of the
// request it served: no acknowledgement and no second test. A StopRun, or a
// long enough pause in the unit's starts, makes the next start a new request.
TEST_F(InstrumentSimTest, StartsRepeatedAfterTheResultStartNoSecondTest) {
    struct Case {
        const char* name;
        bool stopFirst;
        int lastStartAtMs; // after the test ended; the repeats go at 0, 300, 600
        bool newTest;
    };
    for (const Case& c :
         {Case{"repeats only", false, 900, false}, Case{"after a stop", true, 900, true},
          Case{"after a pause", false, 3000, true}}) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        SimSettings s = fast();
        s.m_freshStartAfterMs = 2000;
        InstrumentSimulator sim(pty.masterFd(), s);
        ASSERT_TRUE(sim.start());
        SimHost host;
        ASSERT_TRUE(host.open(pty.slavePath()));
        const QByteArray start = cmd(encodeStartRun(3, 0, 1));
        host.send(start);
        ASSERT_GE(host.waitForStatus(0, 3, 1, 20000), 0) << host.dump();
        ASSERT_FALSE(sim.isUnitBusy(3));

        // The host's repeats that crossed the acknowledgement, then the start
        // that follows them.
        for (int at : {0, 300, 600})
            QTimer::singleShot(at, &host, [&host, start] { host.send(start); });
        if (c.stopFirst)
            QTimer::singleShot(700, &host, [&host] { host.send(cmd(encodeStopRun(3))); });
        bool sent = false;
        std::size_t before = 0;
        QTimer::singleShot(c.lastStartAtMs, &host, [&] {
            before = host.blocks().size();
            host.send(start);
            sent = true;
        });
        ASSERT_TRUE(SimHost::waitUntil([&sent] { return sent; }, 10000));
        const int ack = host.waitForBlock(
            before, [](const QByteArray& b) { return isAck(b, 3); }, c.newTest ? 5000 : 1500);
        EXPECT_EQ(ack >= 0, c.newTest) << host.dump();
        if (c.newTest) {
            EXPECT_GE(host.waitForStatus(before, 3, 1, 20000), 0);
        }

        int acks = 0;
        for (const QByteArray& block : host.blocks())
            acks += isAck(block, 3);
        EXPECT_EQ(acks, c.newTest ? 2 : 1);
        const std::vector<std::pair<int, int>> one = expectedCourse(0, 1);
        std::vector<std::pair<int, int>> expected = one;
        if (c.newTest)
            expected.insert(expected.end(), one.begin(), one.end());
        EXPECT_EQ(courseOf(host.framesOf(3)), expected);
        EXPECT_FALSE(sim.isUnitBusy(3));
    }
}

// The station's way: each unit repeats its start every 400 ms until it hears
// the acknowledgement and sends StopRun once it has the result. Six units
// started together at a speed where a test is shorter than the time the six
// acknowledgements take on the line: each unit still runs exactly the one
// test asked for, and hears one acknowledgement, or two where a repeat came
// after the guard time.
TEST_F(InstrumentSimTest, AStationRepeatingItsStartsGetsOneTestPerUnit) {
    SimSettings s = fast();
    s.m_dBlankTime.fill(10.0);
    start(s);
    std::array<bool, Wire::kUnitCount> acknowledged{};
    std::array<bool, Wire::kUnitCount> stopped{};
    std::array<int, Wire::kUnitCount> starts{};
    const auto sendStarts = [&] {
        for (int unit = 1; unit <= Wire::kUnitCount; ++unit) {
            if (acknowledged[std::size_t(unit - 1)])
                continue;
            m_host.send(cmd(encodeStartRun(unit, 1, 2)));
            ++starts[std::size_t(unit - 1)];
        }
    };
    std::size_t heard = 0;
    const auto hear = [&] {
        for (; heard < m_host.blocks().size(); ++heard) {
            const QByteArray& block = m_host.blocks()[heard];
            if (classify(block) == BlockKind::StartAck)
                acknowledged[std::size_t(std::uint8_t(block.at(3)) - 1)] = true;
            for (const WalkedFrame& f : walkBlock(block)) {
                const std::size_t i = std::size_t(f.unit - 1);
                if (f.type == Wire::kTypeResult && !stopped[i]) {
                    stopped[i] = true;
                    m_host.send(cmd(encodeStopRun(f.unit)));
                }
            }
        }
    };
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
        hear();
        sendStarts();
    });
    sendStarts();
    repeat.start(400);
    const bool done = SimHost::waitUntil(
        [&] {
            hear();
            for (int unit = 1; unit <= Wire::kUnitCount; ++unit)
                if (!stopped[std::size_t(unit - 1)] || m_sim->isUnitBusy(unit))
                    return false;
            return true;
        },
        30000);
    repeat.stop();
    ASSERT_TRUE(done) << m_host.dump();
    // Whatever the simulator still had queued has arrived.
    EXPECT_TRUE(SimHost::waitUntil([this] { return !m_sim->isSending(); }, 30000));
    EXPECT_TRUE(m_host.waitForQuiet(500, 5000));

    for (int unit = 1; unit <= Wire::kUnitCount; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(courseOf(m_host.framesOf(unit)), expectedCourse(1, 2));
        int acks = 0;
        for (const QByteArray& block : m_host.blocks())
            acks += isAck(block, unit);
        EXPECT_GE(acks, 1);
        EXPECT_LE(acks, 2) << "after " << starts[std::size_t(unit - 1)] << " starts";
    }
    // The last unit was acknowledged late: the host repeated meanwhile.
    EXPECT_GT(*std::max_element(starts.begin(), starts.end()), 2);
}

TEST_F(InstrumentSimTest, StopRunEndsTheTestAtOnce) {
    SimSettings s = fast();
    s.m_dSpeed = 10; // status 4 would follow status 3 after 800 ms
    start(s);
    m_host.send(cmd(encodeStartRun(4, 1, 2)));
    ASSERT_GE(m_host.waitForStatus(0, 4, 3, 5000), 0);
    m_host.send(cmd(encodeStopRun(4)));
    ASSERT_TRUE(SimHost::waitUntil([this] { return !m_sim->isUnitBusy(4); }, 5000));
    const std::size_t stopped = m_host.framesOf(4).size();
    // Past the time the run's next frames were due, nothing more came.
    SimHost::waitUntil([&] { return m_host.framesOf(4).size() > stopped; }, 1200);
    EXPECT_EQ(courseOf(m_host.framesOf(4)),
              (std::vector<std::pair<int, int>>{{Wire::kTypeStatus, 2}, {Wire::kTypeStatus, 3}}));

    // The unit takes a new test afterwards.
    const std::size_t from = m_host.blocks().size();
    m_host.send(cmd(encodeStartRun(4, 0, 1)));
    EXPECT_GE(m_host.waitForBlock(
                  from, [](const QByteArray& b) { return isAck(b, 4); }, 5000),
              0);
    EXPECT_GE(m_host.waitForStatus(from, 4, 2, 5000), 0);
}

// The station stops a unit as soon as it has handled the result; the
// instrument still closes its test with status 8 and status 1. A new start
// that comes before status 1 is not answered; the host's repeat after it
// starts the new test.
TEST_F(InstrumentSimTest, StopAfterTheResultStillEndsWithStatus8And1) {
    SimSettings s = fast();
    s.m_dSpeed = 4; // status 1 comes 500 ms after status 8
    s.m_dBlankTime.fill(1.0);
    s.m_dRatio.fill(1.0);
    start(s);
    const QByteArray start = cmd(encodeStartRun(5, 0, 1));
    m_host.send(start);
    const QByteArray result = QByteArray::fromHex("F0E0050301");
    ASSERT_GE(m_host.waitForBlock(
                  0, [&result](const QByteArray& b) { return b.contains(result); }, 10000),
              0);
    m_host.send(cmd(encodeStopRun(5)) + start);
    const int ready = m_host.waitForStatus(0, 5, 1, 5000);
    ASSERT_GE(ready, 0) << m_host.dump();
    EXPECT_EQ(courseOf(m_host.framesOf(5)), expectedCourse(0, 1));
    const auto isAckOf5 = [](const QByteArray& b) { return isAck(b, 5); };
    EXPECT_EQ(std::count_if(m_host.blocks().begin(), m_host.blocks().end(), isAckOf5), 1);

    m_host.send(start);
    EXPECT_GE(m_host.waitForBlock(std::size_t(ready) + 1, isAckOf5, 5000), 0) << m_host.dump();
    EXPECT_GE(m_host.waitForStatus(std::size_t(ready) + 1, 5, 2, 5000), 0);
    m_host.send(cmd(encodeStopRun(5)));
}

// With --ack-after N a unit's test starts at its Nth StartRun only; with 0
// never. A presence query sent after each start marks how far the simulator
// has read.
TEST_F(InstrumentSimTest, AcknowledgesOnlyTheNthStart) {
    struct Case {
        int ackAfter;
        std::vector<int> acksPerStart;
    };
    for (const Case& c : {Case{3, {0, 0, 1}}, Case{0, {0, 0}}}) {
        SCOPED_TRACE(c.ackAfter);
        PtyPair pty;
        SimSettings s;
        s.m_ackAfter = c.ackAfter;
        s.m_seed = 1; // real speed: the unit stays in its first run
        InstrumentSimulator sim(pty.masterFd(), s);
        ASSERT_TRUE(sim.start());
        SimHost host;
        ASSERT_TRUE(host.open(pty.slavePath()));
        std::size_t from = 0;
        for (std::size_t k = 0; k < c.acksPerStart.size(); ++k) {
            host.send(cmd(encodeStartRun(6, 0, 1)) + cmd(encodePresenceQuery()));
            const int list = host.waitForBlock(from, isPresenceList, 5000);
            ASSERT_GE(list, 0) << "start " << k + 1 << ", blocks:\n" << host.dump();
            int acks = 0;
            for (std::size_t i = from; i < std::size_t(list); ++i)
                acks += isAck(host.blocks()[i], 6);
            EXPECT_EQ(acks, c.acksPerStart[k]) << "start " << k + 1;
            from = std::size_t(list) + 1;
        }
        EXPECT_EQ(sim.isUnitBusy(6), c.ackAfter != 0);
    }
}

TEST_F(InstrumentSimTest, InjectsAFaultStatusOncePerRun) {
    SimSettings s = fast();
    s.m_faultStatus = 0x19;
    start(s);
    runTest(1, 1, 1);
    std::vector<std::pair<int, int>> expected = expectedCourse(1, 1);
    // After status 3 of each run.
    expected.insert(expected.begin() + 9, {Wire::kTypeStatus, 0x19});
    expected.insert(expected.begin() + 2, {Wire::kTypeStatus, 0x19});
    EXPECT_EQ(courseOf(m_host.framesOf(1)), expected);
}

TEST_F(InstrumentSimTest, SendsGarbageInBlocksOfItsOwnThatTheHostIgnores) {
    SimSettings s = fast();
    s.m_garbage = true;
    start(s);
    runTest(2, 1, 1);
    const QByteArray garbage = QByteArray::fromHex("55AA") + toBytes(encodeStatusFrame(2, 0x09));
    int count = 0;
    for (const QByteArray& block : m_host.blocks()) {
        if (block.contains(QByteArray::fromHex("55AA"))) {
            EXPECT_EQ(block, garbage);
            EXPECT_EQ(classify(block), BlockKind::Ignored);
            ++count;
        }
    }
    EXPECT_EQ(count, 2); // one per run
    EXPECT_EQ(courseOf(m_host.framesOf(2)), expectedCourse(1, 1));
}

TEST_F(InstrumentSimTest, ForcesTheResultCount) {
    struct Case {
        std::uint8_t count;
        FrameSize::Kind kind;
    };
    for (const Case& c : {Case{6, FrameSize::BadCount}, Case{128, FrameSize::BadCount},
                          Case{1, FrameSize::Complete}}) {
        SCOPED_TRACE(int(c.count));
        PtyPair pty;
        SimSettings s = fast();
        s.m_badCount = c.count;
        s.m_dNoise = 0;
        InstrumentSimulator sim(pty.masterFd(), s);
        ASSERT_TRUE(sim.start());
        SimHost host;
        ASSERT_TRUE(host.open(pty.slavePath()));
        host.send(cmd(encodeStartRun(3, 0, 2)));
        // The result frame may follow the last time frame in the same block.
        const QByteArray head = QByteArray::fromHex("F0E00303") + char(c.count);
        const int at = host.waitForBlock(
            0, [&head](const QByteArray& b) { return b.contains(head); }, 20000);
        ASSERT_GE(at, 0);
        const QByteArray& block = host.blocks()[std::size_t(at)];
        const QByteArray frame = block.mid(block.indexOf(head), 5 + 4 * c.count);
        // The frame carries as many times as its count byte says.
        ASSERT_EQ(frame.size(), 5 + 4 * c.count);
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ(
                decodeTime(reinterpret_cast<const std::uint8_t*>(frame.constData()) + 5 + 4 * k),
                138.0f);
        const FrameSize size = unitFrameLength(
            reinterpret_cast<const std::uint8_t*>(frame.constData()), std::size_t(frame.size()));
        EXPECT_EQ(size.kind, c.kind);
        EXPECT_TRUE(SimHost::waitUntil([&sim] { return !sim.isUnitBusy(3); }, 5000));
    }
}

TEST_F(InstrumentSimTest, SplitsFramesIntoTwoBlocks) {
    SimSettings s = fast();
    s.m_dSpeed = 1;
    s.m_splitFrames = true;
    start(s);
    m_host.send(cmd(encodeStartRun(1, 0, 1)));
    // The acknowledgement whole, then the first status frame in two blocks
    // that the host can make nothing of.
    ASSERT_TRUE(SimHost::waitUntil([this] { return m_host.blocks().size() >= 3; }, 5000));
    const auto& blocks = m_host.blocks();
    EXPECT_TRUE(isAck(blocks[0], 1));
    EXPECT_EQ(blocks[1] + blocks[2], toBytes(encodeStatusFrame(1, 2)));
    EXPECT_FALSE(blocks[1].isEmpty());
    EXPECT_FALSE(blocks[2].isEmpty());
    EXPECT_EQ(classify(blocks[1]), BlockKind::Ignored);
    EXPECT_EQ(classify(blocks[2]), BlockKind::Ignored);
    m_host.send(cmd(encodeStopRun(1)));
    EXPECT_TRUE(SimHost::waitUntil([this] { return !m_sim->isUnitBusy(1); }, 5000));
}
} // namespace
