// The real program against the real simulator: the link start completes
// (PresenceConfirm reaches the instrument) and SIGTERM ends the program the
// normal way, with its settings saved.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {
bool WaitForOutput(QProcess& process, const QByteArray& text, QByteArray& seen, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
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
    ASSERT_TRUE(WaitForOutput(sim, "/dev/", simOutput, 5000));

    // The program runs from a folder of its own, so its tube file and its
    // profile stay in the temporary folder.
    const QString program = dir.filePath(QStringLiteral("zelv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELV_STATION_PATH), program));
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

    EXPECT_TRUE(WaitForOutput(sim, "rx FF FE 04 00", simOutput, 15000)) << simOutput.constData();
    ::kill(pid_t(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);

    QSettings profile(dir.filePath(QStringLiteral("config/樾川仪器有限公司/ZELV.conf")),
                      QSettings::IniFormat);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 1);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/PortSetting")).toString(),
              QStringLiteral("1,4800,N,8,1"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("qdv2.sav"))));

    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}
