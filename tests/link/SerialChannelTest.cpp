#include "core/link/SerialChannel.h"

#include "CpuTime.h"
#include "Pty.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Keeps the calling thread busy, handling no events, for `ms`.
void busyFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    volatile unsigned sink = 0;
    while (clock.elapsed() < ms)
        sink = sink + 1;
}

// Threads that keep every core busy until they are stopped.
class CpuHogs {
public:
    explicit CpuHogs(int count) {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    sink = sink + 1;
            });
    }
    ~CpuHogs() { stop(); }
    void stop() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Points `link` at `target`, replacing what was there.
bool pointLink(const QString& link, const QString& target) {
    QFile::remove(link);
    return QFile::link(target, link);
}

// A channel opened on the slave side of a fresh pseudo-terminal, as the
// station opens its port: 4800 8N1, receive and transmit-empty events. The
// port's name is a symbolic link to the slave, so a test can make the device
// reappear under the same name.
class SerialChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.isValid());
        ASSERT_TRUE(dir.isValid());
        line = dir.filePath(QStringLiteral("line"));
        ASSERT_TRUE(pointLink(line, pty.slavePath()));
        qputenv("ZELV_COM3", line.toLocal8Bit());
        port = std::make_unique<SerialChannel>();
        ASSERT_TRUE(port->open(&owner, 3, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512));
    }
    void TearDown() override {
        port.reset();
        qunsetenv("ZELV_COM3");
    }

    // Collects blocks until `count` arrived or the deadline passed.
    QList<QByteArray> blocksFrom(QSignalSpy& spy, int count, int timeoutMs = 3000) {
        QDeadlineTimer deadline(timeoutMs);
        while (spy.count() < count && !deadline.hasExpired())
            spy.wait(int(std::max<qint64>(1, deadline.remainingTime())));
        QList<QByteArray> blocks;
        for (const auto& args : spy)
            blocks.append(args.at(0).toByteArray());
        return blocks;
    }

    // Waits until the monitor has started listening.
    void startMonitor() {
        ASSERT_TRUE(port->startMonitor());
        ASSERT_TRUE(QTest::qWaitFor([&] { return port->isMonitorRunning(); }, 3000));
    }

    PtyPair pty;
    QTemporaryDir dir;
    QString line;
    QObject owner;
    std::unique_ptr<SerialChannel> port;
};

const QByteArray kStatus1 = QByteArray::fromHex("F0E0010101");
const QByteArray kStatus2 = QByteArray::fromHex("F0E0020102");

} // namespace

TEST_F(SerialChannelTest, ReadsBackTheLineSettingsInUse) {
    const SerialChannel::LineSettings s = port->getLineSettings();
    EXPECT_EQ(s.baudRate, 4800u);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, 0);   // none
    EXPECT_EQ(s.stopBits, 0); // one
    EXPECT_FALSE(s.inXonXoff);
    EXPECT_EQ(port->getPortNumber(), 3u);
}

TEST_F(SerialChannelTest, FramesCloseTogetherShareABlockAndAPauseCutsThem) {
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);

    // 50 ms apart: one block. The pause between the writes is the subject of
    // the test, not a wait for something to happen.
    pty.write(kStatus1);
    QTest::qWait(50);
    pty.write(kStatus2);
    auto blocks = blocksFrom(spy, 1);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0], kStatus1 + kStatus2);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 3);

    // 300 ms apart: two blocks. The second frame goes out only after the
    // first block has arrived, so the pause is at least that long.
    spy.clear();
    pty.write(kStatus1);
    blocks = blocksFrom(spy, 1);
    QTest::qWait(100);
    pty.write(kStatus2);
    blocks = blocksFrom(spy, 2);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], kStatus1);
    EXPECT_EQ(blocks[1], kStatus2);
}

TEST_F(SerialChannelTest, ABurstIsCutAt4096Bytes) {
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);
    QByteArray burst(5000, '\0');
    for (int i = 0; i < burst.size(); ++i)
        burst[i] = char(i * 7);
    pty.write(burst);
    const auto blocks = blocksFrom(spy, 2, 5000);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].size(), 4096);
    EXPECT_EQ(blocks[0] + blocks[1], burst);
}

TEST_F(SerialChannelTest, SendsQueuedBeforeTheMonitorRunsGoOutInCallOrder) {
    const auto stop1 = QByteArray::fromHex("FFFE0301");
    const auto stop2 = QByteArray::fromHex("FFFE0302");
    port->send(stop1.constData(), int(stop1.size()));
    port->send(stop2.constData(), int(stop2.size()));
    startMonitor();
    EXPECT_EQ(pty.read(8, 3000), stop1 + stop2);
}

// The program ends right after stopping its runs: every StopRun queued before
// the port closes still reaches the line, in call order, whether the port is
// closed or the channel destroyed.
TEST_F(SerialChannelTest, SendsQueuedJustBeforeTheCloseGoOutFirst) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        port = std::make_unique<SerialChannel>();
        ASSERT_TRUE(port->open(&owner, 3, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512));
        startMonitor();
        QByteArray expected;
        for (int unit = 1; unit <= 6; ++unit) {
            const QByteArray command = QByteArray::fromHex("FFFE03") + char(unit);
            port->send(command.constData(), int(command.size()));
            expected += command;
        }
        if (destroy)
            port.reset();
        else
            EXPECT_TRUE(port->close());
        EXPECT_EQ(pty.read(int(expected.size()), 3000), expected);
    }
}

TEST_F(SerialChannelTest, LengthMinusOneStopsAtTheFirstZeroByte) {
    startMonitor();
    const char bytes[] = {0x41, 0x42, 0x00, 0x43};
    port->send(bytes, -1);
    const auto start = QByteArray::fromHex("FFFE02030205");
    port->send(start.constData(), int(start.size()));
    EXPECT_EQ(pty.read(8, 3000), QByteArray("AB") + start);
}

TEST_F(SerialChannelTest, ReceivedBytesSurviveAWrite) {
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);
    pty.write(kStatus1);
    const auto stop = QByteArray::fromHex("FFFE0301");
    port->send(stop.constData(), int(stop.size()));
    EXPECT_EQ(pty.read(4, 3000), stop);
    const auto blocks = blocksFrom(spy, 1);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0], kStatus1);
}

TEST_F(SerialChannelTest, CloseEndsAWaitingMonitor) {
    startMonitor();
    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->isMonitorRunning());
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(port->close()); // nothing left to close
}

TEST_F(SerialChannelTest, AHangUpClosesThePortOnceWithoutSpinning) {
    startMonitor();
    QSignalSpy lost(port.get(), &SerialChannel::lineLost);
    QSignalSpy failures(port.get(), &SerialChannel::failureReported);
    const double cpuBefore = processCpuMs();
    QElapsedTimer wall;
    wall.start();

    pty.hangUp();
    ASSERT_TRUE(lost.wait(3000));
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port->isMonitorRunning(); }, 3000));
    // A request made meanwhile has nowhere to go and is dropped.
    const auto stop = QByteArray::fromHex("FFFE0301");
    port->send(stop.constData(), int(stop.size()));
    // The interval over which the CPU time is measured.
    QTest::qWait(1000);
    // A monitor spinning on the dead device would use a whole core.
    EXPECT_LT(processCpuMs() - cpuBefore, 0.3 * double(wall.elapsed()));
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(failures.count(), 0);
    EXPECT_TRUE(port->close());
    EXPECT_TRUE(port->close());
}

TEST_F(SerialChannelTest, AfterAHangUpThePortOpensAgainOnTheDeviceThatTookItsName) {
    startMonitor();
    QSignalSpy lost(port.get(), &SerialChannel::lineLost);
    pty.hangUp();
    ASSERT_TRUE(lost.wait(3000));
    EXPECT_TRUE(port->close());
    EXPECT_FALSE(port->open(&owner, 3, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512))
        << "the name still leads to the old device";

    PtyPair second;
    ASSERT_TRUE(pointLink(line, second.slavePath()));
    ASSERT_TRUE(port->open(&owner, 3, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512));
    EXPECT_TRUE(port->isOpen());
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);
    const auto poll = QByteArray::fromHex("FFF00100");
    port->send(poll.constData(), int(poll.size()));
    EXPECT_EQ(second.read(4, 3000), poll);
    second.write(kStatus1);
    const auto blocks = blocksFrom(spy, 1);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0], kStatus1);
    EXPECT_EQ(lost.count(), 1);
}

// While a write cannot finish (nobody reads the other end and the line's
// buffer is full), bytes still arrive: their pause is measured from their
// arrival, not from when the writing lets go of the monitor.
TEST_F(SerialChannelTest, BytesArrivingBehindAStalledWriteAreStillCutAtTheirPause) {
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);
    const QByteArray chunk(512, 'x');
    for (int i = 0; i < 80; ++i)
        port->send(chunk.constData(), int(chunk.size()));
    // The pseudo-terminal takes about 20 KB; give the monitor time to fill it.
    QTest::qWait(300);

    pty.write(kStatus1);
    QTest::qWait(300);
    pty.write(kStatus2);
    const auto blocks = blocksFrom(spy, 2);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0], kStatus1);
    EXPECT_EQ(blocks[1], kStatus2);
}

// Two frames sent `gapMs` apart, while the GUI thread is too busy to take
// any block and, in the loaded cases, every core is kept busy as well.
struct PauseCase {
    const char* name;
    int gapMs;
    bool machineLoaded;
    int blocks;
};

class SerialPortPauseTest : public SerialChannelTest,
                            public ::testing::WithParamInterface<PauseCase> {};

TEST_P(SerialPortPauseTest, APauseIsMeasuredFromTheBytesArrival) {
    const PauseCase& c = GetParam();
    startMonitor();
    QSignalSpy spy(port.get(), &SerialChannel::blockReceived);
    CpuHogs hogs(c.machineLoaded ? 2 * QThread::idealThreadCount() : 0);
    pty.write(kStatus1);
    busyFor(c.gapMs);
    pty.write(kStatus2);
    busyFor(400);
    hogs.stop();

    // Waits for one block more than expected, to see that none comes.
    const auto blocks = blocksFrom(spy, c.blocks + 1, 600);
    ASSERT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(blocks.join(), kStatus1 + kStatus2);
    if (c.blocks == 2) {
        EXPECT_EQ(blocks[0], kStatus1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BusyGuiThread, SerialPortPauseTest,
    ::testing::Values(PauseCase{"FramesCloseTogether", 50, false, 1},
                      PauseCase{"FramesAPauseApart", 300, false, 2},
                      PauseCase{"FramesCloseTogetherOnALoadedMachine", 50, true, 1},
                      PauseCase{"FramesAPauseApartOnALoadedMachine", 300, true, 2}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

TEST(SerialPortOpen, AMissingDeviceFailsQuietlyAndTheChannelGoesAtOnce) {
    qputenv("ZELV_COM4", "/nonexistent/qdv2-port");
    QObject owner;
    auto port = std::make_unique<SerialChannel>();
    QSignalSpy failures(port.get(), &SerialChannel::failureReported);
    EXPECT_FALSE(port->open(&owner, 4, 4800, 'N', 8, 1, EV_RXCHAR | EV_TXEMPTY, 512));
    EXPECT_FALSE(port->isOpen());
    port.reset();
    EXPECT_EQ(failures.count(), 0);
    qunsetenv("ZELV_COM4");
}

TEST(SerialPortOpen, DeviceNamesFollowTheEnvironmentOrTheSystemPorts) {
    qunsetenv("ZELV_COM2");
    EXPECT_EQ(SerialChannel::deviceForPort(2), QStringLiteral("/dev/ttyS1"));
    qputenv("ZELV_COM2", "/dev/ttyUSB0");
    EXPECT_EQ(SerialChannel::deviceForPort(2), QStringLiteral("/dev/ttyUSB0"));
    qunsetenv("ZELV_COM2");
}
