// The built qdv2-sim as a user starts it: it prints its line, answers on it,
// and ends cleanly on SIGTERM, taking its link with it.
#include "SimHost.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SimProcess, PrintsItsPtyAndAnswersAPresenceQueryThere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("qdv2-line"));

    QProcess sim;
    sim.start(QStringLiteral(QDV2_SIM_PATH),
              {QStringLiteral("--link"), link, QStringLiteral("--absent"), QStringLiteral("6")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // Waiting through the event loop lets QProcess take in the output; once a whole line is there,
    // readLine cannot return half a path.
    ASSERT_TRUE(SimHost::waitUntil([&] { return sim.canReadLine(); }, 10000))
        << sim.readAllStandardError().toStdString();
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    EXPECT_TRUE(path.startsWith(QLatin1String("/dev/pts/"))) << path.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), path);

    {
        // The inner scope closes the host's port before the simulator is told to stop.
        SimHost host;
        // Opening the link rather than the printed path shows that the link really leads to the
        // line.
        ASSERT_TRUE(host.open(link));
        host.send(QByteArray::fromHex("FFF00100"));
        const int at = host.waitForBlock(
            0, [](const QByteArray& b) { return classify(b) == BlockKind::PresenceList; }, 10000);
        ASSERT_GE(at, 0);
        // Only unit 6 was made absent, so only the last byte carries 0x10: 0x16.
        EXPECT_EQ(host.blocks()[std::size_t(at)], QByteArray::fromHex("FFF0010203040516"));
    }

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    // An unhandled SIGTERM would be reported as CrashExit, so this shows that the simulator caught
    // the signal and left by itself.
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // isSymLink looks at the link itself, so a link left dangling would still be noticed.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimProcess, HelpAndBadOptions) {
    QProcess help;
    help.start(QStringLiteral(QDV2_SIM_PATH), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(5000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--split-frames"));

    QProcess bad;
    bad.start(QStringLiteral(QDV2_SIM_PATH), {QStringLiteral("--speed"), QStringLiteral("0")});
    ASSERT_TRUE(bad.waitForFinished(5000));
    // A bad option ends with code 2 and its message on standard error, while help ends with 0 on
    // standard output.
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--speed"));
}
