#include "ui/InstanceIdentity.h"
#include "core/settings/StationSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Each test keeps its tube file and its profile in a folder of its own, under
// a company name of its own, and probes for other copies under a name of its own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("bin"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath("profile"));
        static int counter = 0;
        m_instanceName =
            QString("zelv-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }

    std::unique_ptr<StationSettings> makeApp() const {
        auto app = std::make_unique<StationSettings>();
        app->setTubeFileFolder(m_dir.filePath("bin"));
        app->setProfileCompany(kCompany);
        app->setInstanceName(m_instanceName);
        app->setOtherCopyProbe(
            [name = m_instanceName] { return InstanceIdentity::otherInstanceRunning(name); });
        return app;
    }

    QString tubeFile() const { return m_dir.filePath("bin/qdv2.sav"); }
    QString profileFile() const { return m_dir.filePath("profile/" + kCompany + "/ZELV.conf"); }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    void writeCheckMode(const QVariant& value) const {
        QSettings profile(kCompany, "ZELV");
        profile.setValue("Settings/CheckMode", value);
    }

    const QString kCompany = QStringLiteral("樾川仪器有限公司测试");
    QTemporaryDir m_dir;
    QString m_instanceName;
};

TEST_F(SettingsTest, FirstRunGivesDefaultsAndWritesNothing) {
    {
        auto app = makeApp();
        app->loadSettings();
        EXPECT_EQ(app->tubes.size(), 0);
        EXPECT_EQ(app->measureMethod, 1);
        EXPECT_EQ(app->m_portSetting, "1,4800,N,8,1");
    }
    EXPECT_FALSE(QFile::exists(tubeFile()));
    EXPECT_FALSE(QFile::exists(profileFile()));

    StationSettings defaults;
    EXPECT_EQ(defaults.tubeFilePath(), QCoreApplication::applicationDirPath() + "/qdv2.sav");
    EXPECT_EQ(defaults.profileCompany(), QStringLiteral("樾川仪器有限公司"));
    EXPECT_EQ(defaults.instanceName(), "New_QDV2_6");
}

TEST_F(SettingsTest, SavedSettingsAreTheNextStartsSettings) {
    {
        auto app = makeApp();
        app->loadSettings();
        app->measureMethod = 4;
        app->tubes.storeBlankTime("12", 100.0f);
        app->tubes.storeBlankTime(QStringLiteral("粘"), 55.5f);
        app->tubes.storeBlankTime("3", 1.0f);
        app->tubes.storeBlankTime("12", 101.5f);
        app->saveSettings();
    }
    EXPECT_EQ(read(tubeFile()).toHex(), QByteArray::fromHex("31320000 0000cb42"
                                                            "d5b30000 00005e42"
                                                            "33000000 0000803f")
                                            .toHex());
    EXPECT_EQ(read(profileFile()), "[Settings]\nCheckMode=4\nPortSetting=\"1,4800,N,8,1\"\n");

    auto app = makeApp();
    app->loadSettings();
    EXPECT_EQ(app->measureMethod, 4);
    EXPECT_EQ(app->m_portSetting, "1,4800,N,8,1");
    EXPECT_EQ(app->tubes.texts(), QStringList({"12", QStringLiteral("粘"), "3"}));
    EXPECT_EQ(app->tubes.find("12")->fBlankTime, 101.5f);

    // An emptied list is saved as an empty file and loads as no tubes.
    app->tubes.retainOnly({});
    app->saveSettings();
    ASSERT_TRUE(QFile::exists(tubeFile()));
    EXPECT_EQ(QFileInfo(tubeFile()).size(), 0);
    app->tubes.storeBlankTime("9", 9.0f);
    app->loadSettings();
    EXPECT_EQ(app->tubes.size(), 0);
}

TEST_F(SettingsTest, StoredCheckModeIsUsedAndWrittenBackUnchanged) {
    const struct {
        QVariant stored;
        int method;
    } cases[] = {{0, 0}, {7, 7}, {-3, -3}, {2, 2}, {QString("abc"), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        writeCheckMode(c.stored);
        auto app = makeApp();
        app->loadSettings();
        EXPECT_EQ(app->measureMethod, c.method);
        app->saveSettings();
        EXPECT_EQ(QSettings(kCompany, "ZELV").value("Settings/CheckMode").toString(),
                  QString::number(c.method));
    }
}

TEST_F(SettingsTest, DamagedTubeFileLoadsWhatItHolds) {
    // A whole record, a record with no terminator, and five bytes of a third.
    write(tubeFile(), QByteArray::fromHex("31320000 0000c842 41424344 0000803f 58000000 00"));
    auto app = makeApp();
    app->loadSettings();
    EXPECT_EQ(app->tubes.texts(), QStringList({"12", "ABC", "X"}));
    app->saveSettings();
    EXPECT_EQ(read(tubeFile()).toHex(), QByteArray::fromHex("31320000 0000c842"
                                                            "41424300 0000803f"
                                                            "58000000 00000000")
                                            .toHex());
}

// A save that fails half-way (here: a file size limit below the new file's
// size, as a full disk would) leaves the previous file whole and no stray file.
TEST_F(SettingsTest, SaveThatFailsHalfWayLeavesTheOldFileWhole) {
    const QByteArray old = QByteArray::fromHex("31320000 0000c842");
    write(tubeFile(), old);
    auto app = makeApp();
    app->loadSettings();
    for (int i = 0; i < 50; ++i)
        app->tubes.storeBlankTime(QString::number(i), float(i));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    app->saveSettings();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(read(tubeFile()), old);
    EXPECT_EQ(QDir(m_dir.filePath("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"qdv2.sav"}));

    // Without the limit the same list is saved.
    app->saveSettings();
    EXPECT_EQ(QFileInfo(tubeFile()).size(), 8 * 50);
}

TEST_F(SettingsTest, UnwritableFolderLeavesTheOldFileWhole) {
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const QByteArray old = QByteArray::fromHex("31320000 0000c842");
    write(tubeFile(), old);
    auto app = makeApp();
    app->loadSettings();
    app->tubes.storeBlankTime("5", 5.0f);
    const QString folder = m_dir.filePath("bin");
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    app->saveSettings();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(read(tubeFile()), old);
    // The profile is written all the same.
    EXPECT_EQ(QSettings(kCompany, "ZELV").value("Settings/CheckMode").toInt(), 1);
}

TEST_F(SettingsTest, MissingFolderSavesNoTubesAndReportsNothing) {
    auto app = makeApp();
    app->setTubeFileFolder(m_dir.filePath("gone"));
    app->loadSettings();
    app->tubes.storeBlankTime("5", 5.0f);
    app->saveSettings();
    EXPECT_FALSE(QFile::exists(m_dir.filePath("gone/qdv2.sav")));
}

TEST_F(SettingsTest, CopyStartedWhileAnotherRunsTakesTheSecondPort) {
    auto first = makeApp();
    first->loadSettings();
    EXPECT_EQ(first->m_portSetting, "1,4800,N,8,1");
    auto firstIdentity = std::make_unique<InstanceIdentity>(m_instanceName);
    ASSERT_TRUE(firstIdentity->listen());

    auto second = makeApp();
    second->loadSettings();
    EXPECT_EQ(second->m_portSetting, "2,4800,N,8,1");
    // The second copy cannot take the live name; a third still finds the first.
    InstanceIdentity secondIdentity(m_instanceName);
    EXPECT_FALSE(secondIdentity.listen());
    EXPECT_TRUE(firstIdentity->isListening());
    auto third = makeApp();
    third->loadSettings();
    EXPECT_EQ(third->m_portSetting, "2,4800,N,8,1");

    // Once the first copy has ended, the next start is a first copy again.
    firstIdentity.reset();
    auto fourth = makeApp();
    fourth->loadSettings();
    EXPECT_EQ(fourth->m_portSetting, "1,4800,N,8,1");
}

// What a copy that crashed leaves behind: a socket file nobody listens on.
TEST_F(SettingsTest, StaleSocketFileIsNoRunningCopy) {
    QString path;
    {
        QLocalServer server;
        ASSERT_TRUE(server.listen(m_instanceName));
        path = server.fullServerName();
    }
    ASSERT_FALSE(QFile::exists(path));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(std::size_t(native.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));

    EXPECT_FALSE(InstanceIdentity::otherInstanceRunning(m_instanceName));
    auto app = makeApp();
    app->loadSettings();
    EXPECT_EQ(app->m_portSetting, "1,4800,N,8,1");

    // The next copy to listen clears the stale name and answers under it.
    InstanceIdentity identity(m_instanceName);
    ASSERT_TRUE(identity.listen());
    EXPECT_TRUE(InstanceIdentity::otherInstanceRunning(m_instanceName));
}

// Copies that answer through Qt's local server and through the station's own
// socket find each other under the name: the same socket file, either way.
TEST_F(SettingsTest, QtLocalServersAndTheStationsIdentityFindEachOther) {
    {
        QLocalServer qtCopy;
        ASSERT_TRUE(qtCopy.listen(m_instanceName));
        EXPECT_TRUE(InstanceIdentity::otherInstanceRunning(m_instanceName));
        InstanceIdentity identity(m_instanceName);
        EXPECT_FALSE(identity.listen()); // a live name is never taken over
        EXPECT_TRUE(qtCopy.isListening());
    }
    InstanceIdentity identity(m_instanceName);
    ASSERT_TRUE(identity.listen());
    QLocalSocket probe;
    probe.connectToServer(m_instanceName);
    EXPECT_TRUE(probe.waitForConnected(1000));
    probe.abort();
    QLocalServer qtCopy;
    EXPECT_FALSE(qtCopy.listen(m_instanceName));
}

// Where the tube file lives when the program's folder cannot be written (an
// installed /usr/bin). The superuser writes anywhere, so as root each case runs
// again in a child test program under an unprivileged user.
class TubeFilePlace : public SettingsTest {
protected:
    // True when the calling test is to go on here; false when it ran (and was
    // judged) in a child as an unprivileged user, or cannot run at all.
    bool runsHere() {
        if (geteuid() != 0)
            return true;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
        env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromUtf8(info->test_suite_name()),
                              QString::fromUtf8(info->name()))});
        if (!child.waitForStarted(5000)) {
            m_skipReason = "setpriv is not there to run as an unprivileged user";
            return false;
        }
        EXPECT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        if (!output.contains("[==========] Running")) {
            m_skipReason =
                "the test program cannot run as an unprivileged user: " + output.toStdString();
            return false;
        }
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
        return false;
    }

    // The program's folder made unwritable for this user.
    void lockProgramFolder() {
        ASSERT_TRUE(QFile::setPermissions(programFolder(), QFile::ReadOwner | QFile::ExeOwner));
        m_locked = true;
    }
    void TearDown() override {
        if (m_locked)
            QFile::setPermissions(programFolder(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<StationSettings> makeInstalledApp() const {
        auto app = std::make_unique<StationSettings>();
        app->setProgramFolder(programFolder());
        app->setUserDataFolder(dataFolder());
        app->setProfileCompany(kCompany);
        app->setInstanceName(m_instanceName);
        return app;
    }

    QString programFolder() const { return m_dir.filePath("bin"); }
    QString dataFolder() const { return m_dir.filePath("data/樾川/ZELV"); }
    QString dataTubeFile() const { return dataFolder() + "/qdv2.sav"; }

    std::string m_skipReason;
    bool m_locked = false;
};

struct PlaceCase {
    const char* name;
    bool folderWritable;
    const char* beside; // tube file beside the program (hex: "12" 100 s), or none
    bool besideWritable;
    const char* dataBefore; // tube file already in the data folder (hex: "7" 200 s), or none
    bool usesBeside;        // the file read and written is the one beside the program
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class TubeFilePlaceCases : public TubeFilePlace, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(TubeFilePlaceCases, ReadsAndWritesTheRightFileAndLeavesTheOtherAlone) {
    if (!runsHere()) {
        if (!m_skipReason.empty())
            GTEST_SKIP() << m_skipReason;
        return;
    }
    const PlaceCase& c = GetParam();
    const QByteArray beside = c.beside ? QByteArray::fromHex(c.beside) : QByteArray();
    const QByteArray dataBefore = c.dataBefore ? QByteArray::fromHex(c.dataBefore) : QByteArray();
    if (c.beside) {
        write(tubeFile(), beside);
        if (!c.besideWritable) {
            ASSERT_TRUE(QFile::setPermissions(tubeFile(), QFile::ReadOwner | QFile::ReadOther));
        }
    }
    if (c.dataBefore) {
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        write(dataTubeFile(), dataBefore);
    }
    if (!c.folderWritable)
        lockProgramFolder();

    auto app = makeInstalledApp();
    app->loadSettings();
    const QString expectedPath = c.usesBeside ? tubeFile() : dataTubeFile();
    EXPECT_EQ(app->tubeFilePath(), expectedPath);
    // What was loaded: the data folder's own file, else the one beside the
    // program, taken over byte for byte.
    const QByteArray loaded = c.usesBeside || !c.dataBefore ? beside : dataBefore;
    EXPECT_EQ(app->tubes.toBytes(), loaded);
    if (!c.usesBeside) {
        EXPECT_EQ(read(dataTubeFile()), loaded);
    }

    app->tubes.storeBlankTime("5", 5.0f);
    app->saveSettings();
    EXPECT_EQ(read(expectedPath), app->tubes.toBytes());
    EXPECT_EQ(QFileInfo(expectedPath).size(), loaded.size() + 8);
    if (c.usesBeside) {
        EXPECT_EQ(read(dataTubeFile()), dataBefore) << "the data folder is left as it was";
    } else {
        EXPECT_EQ(read(tubeFile()), beside) << "the file beside the program is left as it was";
    }

    // The next start reads what was saved, and takes nothing over again.
    auto next = makeInstalledApp();
    next->loadSettings();
    EXPECT_EQ(next->tubes.toBytes(), read(expectedPath));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TubeFilePlaceCases,
    ::testing::Values(PlaceCase{"WritableProgramFolder", true, "31320000 0000c842", true, nullptr,
                                true},
                      PlaceCase{"SharedInstallationWithAWritableFile", false, "31320000 0000c842",
                                true, "37000000 00004843", true},
                      PlaceCase{"InstalledFirstStart", false, nullptr, false, nullptr, false},
                      PlaceCase{"InstalledTakesOverTheOldFile", false, "31320000 0000c842", false,
                                nullptr, false},
                      PlaceCase{"InstalledKeepsItsOwnFile", false, "31320000 0000c842", false,
                                "37000000 00004843", false}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// Without a data folder set, the tube file goes where the README says: the
// user's data folder, under the profile's names.
TEST_F(TubeFilePlace, DefaultDataFolderIsNamedLikeTheProfile) {
    if (!runsHere()) {
        if (!m_skipReason.empty())
            GTEST_SKIP() << m_skipReason;
        return;
    }
    lockProgramFolder();
    StationSettings app;
    app.setProgramFolder(programFolder());
    app.setProfileCompany(kCompany);
    EXPECT_EQ(app.tubeFilePath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" +
                  kCompany + "/ZELV/qdv2.sav");
}

} // namespace
