// The real program against the real simulator: the link start completes
// (PresenceConfirm reaches the instrument) and SIGTERM ends the program the
// normal way, with its settings saved. And the real program on a line the
// test plays: a request to end from outside ends it whatever it is showing.
#include "Pty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {
// Collects both output channels in seen, which the caller keeps between calls. The whole of it is
// searched each time, so a text split over two reads is found, and so is one that arrived during
// an earlier wait.
bool waitForOutput(QProcess& process, const QByteArray& text, QByteArray& seen, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        // Waits in short slices so that the deadline is looked at often. Both channels are read
        // even after a slice without news, because the wait itself reports only on the current
        // read channel.
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput() + process.readAllStandardError();
    }
    return seen.contains(text);
}
} // namespace

TEST(StationProcess, LinksUpWithTheSimulatorAndEndsCleanlyOnSigterm) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString line = dir.filePath(QStringLiteral("line"));
    QProcess sim;
    sim.start(QStringLiteral(QDV2_SIM_PATH), {"--verbose", "--link", line, "--speed", "50"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray simOutput;
    // The simulator has printed a device path by now. The station starts only after this, since it
    // opens the link the simulator was told to make.
    ASSERT_TRUE(waitForOutput(sim, "/dev/", simOutput, 5000));

    // The program runs from a folder of its own, so its tube file and its
    // profile stay in the temporary folder.
    const QString program = dir.filePath(QStringLiteral("zelv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELV_STATION_PATH), program));
    // The child gets the simulator's link as its COM1 and draws without a display. Its settings
    // and temporary files are led into the test's folder, away from those of the user.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELV_COM1"), line);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    QProcess station;
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(dir.path());
    station.start(program, {});
    ASSERT_TRUE(station.waitForStarted(5000));

    // These bytes are the presence confirmation as the simulator receives it. Waiting for them
    // ensures that the signal meets a station whose link start is complete.
    EXPECT_TRUE(waitForOutput(sim, "rx FF FE 04 00", simOutput, 15000)) << simOutput.constData();
    ::kill(pid_t(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    // A process killed by SIGTERM would count as crashed here. A normal exit shows that the
    // program handled the signal and left by itself.
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);

    // This is where QSettings keeps a profile under XDG_CONFIG_HOME: a folder for the organisation
    // and a .conf file for the application.
    QSettings profile(dir.filePath(QStringLiteral("config/樾川仪器有限公司/ZELV.conf")),
                      QSettings::IniFormat);
    // No profile existed before this run, so the 1 is the default method written out at the end.
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 1);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/PortSetting")).toString(),
              QStringLiteral("1,4800,N,8,1"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qdv2.sav"))));

    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}

TEST(StationProcess, TraceFileHoldsThePresenceExchangeAndAMissingFileNameIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString line = dir.filePath(QStringLiteral("line"));
    QProcess sim;
    sim.start(QStringLiteral(QDV2_SIM_PATH), {"--verbose", "--link", line, "--speed", "50"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray simOutput;
    ASSERT_TRUE(waitForOutput(sim, "/dev/", simOutput, 5000));

    const QString program = dir.filePath(QStringLiteral("zelv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELV_STATION_PATH), program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZELV_COM1"), line);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), dir.path());

    // The first run gives --trace without a value. It must end by itself with code 2 and an
    // explanation on standard error, with no signal sent.
    QProcess refused;
    refused.setProcessEnvironment(env);
    refused.setWorkingDirectory(dir.path());
    refused.start(program, {"--trace"});
    ASSERT_TRUE(refused.waitForFinished(10000));
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_TRUE(refused.readAllStandardError().contains("--trace needs a file name"));

    QProcess station;
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(dir.path());
    // The relative name is resolved against the working directory, which is why the file is looked
    // for in the temporary folder below.
    station.start(program, {"--trace", "line.trace"});
    ASSERT_TRUE(station.waitForStarted(5000));
    EXPECT_TRUE(waitForOutput(sim, "rx FF FE 04 00", simOutput, 15000)) << simOutput.constData();
    ::kill(pid_t(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitCode(), 0);

    // Opened only after the station has ended, when everything it had to write is in the file.
    QFile trace(dir.filePath(QStringLiteral("line.trace")));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray content = trace.readAll();
    // Each text starts at the space before the direction and ends with the line feed. What
    // precedes it on the line is not checked, and neither is the order of the three lines.
    for (const char* expected : {" tx FF F0 01 00 | presence query\n",
                                 " rx FF F0 01 02 03 04 05 06 | presence list: 1 2 3 4 5 6\n",
                                 " tx FF FE 04 00 | presence confirmation\n"})
        EXPECT_TRUE(content.contains(expected)) << expected << content.constData();

    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}

namespace {
// The two messages the program sends during the link start, named in its trace as presence query
// and presence confirmation. Both are four bytes long, which is the count the reads from the line
// ask for.
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");

// What the program is busy with when the request to end comes.
enum class Moment {
    OutageBoxUp,      // the box telling of a lost line is open
    LineHangingUp,    // the line goes at the very moment of the request
    WatchdogBoxUp,    // the box of an instrument that does not answer is open
    PortFailureBoxUp, // the start-up's port-failure box is open, no main loop yet
};

// One row of the parameter table. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct EndCase {
    const char* name;
    Moment moment;
    int signal;
    int exitCode; // as the program would have ended by itself
};

// Runs the real program on a pseudo-terminal whose other end the test plays as the instrument. The
// process is declared after the folder and the line and is therefore destroyed first, which stops
// a program still running before either of them goes.
class StationEnd : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(pty.isValid());
        // A measuring method other than the default, to see it kept.
        QSettings seed(dir.filePath(QStringLiteral("config/樾川仪器有限公司/ZELV.conf")),
                       QSettings::IniFormat);
        // The first process test finds 1 in a fresh profile. With 3 stored beforehand, a program
        // that saved its defaults instead of the loaded settings would be noticed.
        seed.setValue(QStringLiteral("Settings/CheckMode"), 3);
        // Writes the file now, so that the separate process finds it when it starts.
        seed.sync();
    }

    // Returns nothing because the ASSERT macros leave a function by a plain return.
    void start(const QString& device) {
        const QString program = dir.filePath(QStringLiteral("zelv"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZELV_STATION_PATH), program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELV_COM1"), device);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        // Turns on the program's debug messages, which waitForTrace() searches to learn how far it
        // has come.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zelv.*.debug=true"));
        station.setProcessEnvironment(env);
        station.setWorkingDirectory(dir.path());
        station.start(program, {});
        ASSERT_TRUE(station.waitForStarted(5000));
    }

    bool waitForTrace(const QByteArray& text, int timeoutMs) {
        return waitForOutput(station, text, output, timeoutMs);
    }

    QTemporaryDir dir;
    PtyPair pty;
    QProcess station;
    QByteArray output;
};
} // namespace

TEST_P(StationEnd, ARequestToEndClosesWhateverIsOpenAndSavesTheSettings) {
    const EndCase& c = GetParam();
    if (c.moment == Moment::PortFailureBoxUp) {
        // A device that does not exist makes the start-up fail at the port. No poll is ever sent
        // in this case, so the log message is the sign to wait for.
        start(dir.filePath(QStringLiteral("no-such-line")));
        ASSERT_TRUE(waitForTrace("cannot be opened", 15000)) << output.constData();
    } else {
        start(pty.slavePath());
        // The first poll shows that the port is open and the link start has begun. The long limit
        // covers the start of the program.
        ASSERT_EQ(pty.read(4, 15000), kPoll);
    }
    switch (c.moment) {
    case Moment::OutageBoxUp:
        // Answers the poll with the presence list of instruments 1 to 6. The confirmation that
        // follows proves that the link was up before it is cut.
        ASSERT_TRUE(pty.write(QByteArray::fromHex("FFF0010203040506")));
        ASSERT_EQ(pty.read(4, 5000), kConfirm);
        pty.hangUp();
        // The signal must come after the program has noticed the loss, and this message tells that
        // it has.
        ASSERT_TRUE(waitForTrace("reopening", 5000)) << output.constData();
        break;
    case Moment::LineHangingUp:
        ASSERT_TRUE(pty.write(QByteArray::fromHex("FFF0010203040506")));
        ASSERT_EQ(pty.read(4, 5000), kConfirm);
        // Nothing is waited for after this, unlike in the outage case, so the request to end
        // follows the loss of the line at once.
        pty.hangUp();
        break;
    // The first poll is left unanswered on purpose, which makes the program repeat it.
    case Moment::WatchdogBoxUp:
        // The repeated poll goes out just before the box opens.
        ASSERT_EQ(pty.read(4, 6000), kPoll);
        break;
    case Moment::PortFailureBoxUp:
        break;
    }

    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(station.processId()), c.signal);
    ASSERT_TRUE(station.waitForFinished(5000)) << output.constData();
    // Stored with the test's result for information only; the limit that counts is the 5 seconds
    // above.
    RecordProperty("msToExit", int(clock.elapsed()));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    // Ending from the port-failure box gives 1, as a failed start does by itself. The other
    // moments give 0.
    EXPECT_EQ(station.exitCode(), c.exitCode);

    QSettings profile(dir.filePath(QStringLiteral("config/樾川仪器有限公司/ZELV.conf")),
                      QSettings::IniFormat);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 3);
    // The same text is expected in all cases, even when the port could not be opened.
    EXPECT_EQ(profile.value(QStringLiteral("Settings/PortSetting")).toString(),
              QStringLiteral("1,4800,N,8,1"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qdv2.sav"))));
}

// Five pairs of moment and signal, covering SIGTERM, SIGINT and SIGHUP. The function at the end
// names each test after its row, where the default would be a bare index.
INSTANTIATE_TEST_SUITE_P(
    FromOutside, StationEnd,
    ::testing::Values(EndCase{"SigtermWithTheOutageBoxUp", Moment::OutageBoxUp, SIGTERM, 0},
                      EndCase{"SigtermAsTheLineHangsUp", Moment::LineHangingUp, SIGTERM, 0},
                      EndCase{"SigintWithTheWatchdogBoxUp", Moment::WatchdogBoxUp, SIGINT, 0},
                      EndCase{"SighupWithTheOutageBoxUp", Moment::OutageBoxUp, SIGHUP, 0},
                      EndCase{"SigtermWithThePortFailureBoxUp", Moment::PortFailureBoxUp, SIGTERM,
                              1}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });
