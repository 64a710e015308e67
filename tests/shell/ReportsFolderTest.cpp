// Started from the desktop menu the station works in its reports folder: the
// folder the profile names (else ~/QDV2报告) is made and entered, the status
// bar names it, and the guide an installed program ships is found there.
// Started any other way, it works in the folder it was started in.
#include "StationFixture.h"

#include "ui/ReportsFolder.h"
#include "ui/TextViewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <csignal>

namespace {
class ReportsFolder : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        m_previousHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        ASSERT_TRUE(QDir().mkpath(home()));
        // The guide as a package installs it.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("usr/share/qdv2-station"))));
        QFile file(guide());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("一、概述\n").toUtf8());
    }
    void TearDown() override {
        qputenv("HOME", m_previousHome);
        StationFixture::TearDown();
    }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString guide() const {
        return dir.filePath(QStringLiteral("usr/share/qdv2-station/help.txt"));
    }
    void nameFolder(const QString& folder) const {
        app->setProfileValue(kReportsFolderKey, folder);
    }
    QLabel* folderPane() const {
        return frame->statusBar()->findChild<QLabel*>(QStringLiteral("reportsFolder"));
    }

    QByteArray m_previousHome;
};

struct FolderCase {
    const char* name;
    const char* profileValue; // nullptr: the key is not there
    const char* underHome;    // the folder expected, under the home folder
};

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportsFolderNames : public ReportsFolder,
                           public ::testing::WithParamInterface<FolderCase> {};

TEST_P(ReportsFolderNames, TheProfileNamesTheFolderRelativeToHome) {
    const FolderCase& c = GetParam();
    if (c.profileValue)
        nameFolder(QString::fromUtf8(c.profileValue));
    EXPECT_EQ(reportsFolderSetting(*app),
              home() + QStringLiteral("/") + QString::fromUtf8(c.underHome));
}

INSTANTIATE_TEST_SUITE_P(Names, ReportsFolderNames,
                         ::testing::Values(FolderCase{"Default", nullptr, "QDV2报告"},
                                           FolderCase{"Blank", "  ", "QDV2报告"},
                                           FolderCase{"Relative", "实验室/报告", "实验室/报告"},
                                           FolderCase{"Untidy", "a//b/./c/", "a/b/c"}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ReportsFolder, AnAbsoluteFolderIsTakenAsItIs) {
    const QString elsewhere = dir.filePath(QStringLiteral("lab/报告 2"));
    nameFolder(elsewhere);
    EXPECT_EQ(reportsFolderSetting(*app), elsewhere);
}

// The whole way: the folder is made and entered, the status bar names it and
// the help command shows the installed guide.
TEST_F(ReportsFolder, StartedFromTheDesktopTheStationWorksInItsReportsFolder) {
    const QString folder = dir.filePath(QStringLiteral("lab/每日 报告"));
    nameFolder(folder);
    // The English guide the package installs beside the Chinese one.
    const QString englishGuide = QFileInfo(guide()).dir().filePath(QStringLiteral("help_en.txt"));
    {
        QFile file(englishGuide);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1. Overview\n");
    }
    ASSERT_TRUE(enterReportsFolder(*app, guide()));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(QDir::currentPath(), folder);
    EXPECT_EQ(app->reportsFolder, folder);
    const QFileInfo help(QDir(folder).filePath(QStringLiteral("help.txt")));
    EXPECT_TRUE(help.isSymLink());
    EXPECT_EQ(help.symLinkTarget(), guide());
    const QFileInfo englishHelp(QDir(folder).filePath(QStringLiteral("help_en.txt")));
    EXPECT_TRUE(englishHelp.isSymLink());
    EXPECT_EQ(englishHelp.symLinkTarget(), englishGuide);

    qunsetenv("ZELV_TEXT_VIEWER");
    startStation();
    QLabel* pane = folderPane();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), QStringLiteral("报告目录: ") + folder);

    frame->commandAction(MainWindow::ID_HELP)->trigger();
    TextViewerWindow* viewer = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<TextViewerWindow*>(window); shown && shown->isVisible())
            viewer = shown;
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->text()->toPlainText(), QStringLiteral("一、概述\n"));
    viewer->close();
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ReportsFolder, AGuideOfTheFolderStaysAndALinkToAGoneGuideIsRenewed) {
    const QString folder = dir.filePath(QStringLiteral("reports"));
    nameFolder(folder);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString help = QDir(folder).filePath(QStringLiteral("help.txt"));

    // A link left by a guide since moved away.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone/help.txt")), help));
    ASSERT_TRUE(enterReportsFolder(*app, guide()));
    EXPECT_EQ(QFileInfo(help).symLinkTarget(), guide());

    // The lab's own guide.
    ASSERT_TRUE(QFile::remove(help));
    {
        QFile own(help);
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("own guide\n");
    }
    ASSERT_TRUE(enterReportsFolder(*app, guide()));
    EXPECT_FALSE(QFileInfo(help).isSymLink());
    QFile own(help);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("own guide\n"));

    // No guide installed (run from the build tree): nothing is put there.
    const QString other = dir.filePath(QStringLiteral("other"));
    nameFolder(other);
    ASSERT_TRUE(enterReportsFolder(*app, dir.filePath(QStringLiteral("nowhere/help.txt"))));
    EXPECT_FALSE(QFileInfo(QDir(other).filePath(QStringLiteral("help.txt"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(QDir(other).filePath(QStringLiteral("help.txt"))));
}

// A folder that cannot be made (a file stands in its way, which binds the
// superuser too): a box says so and the station works where it was started,
// with no folder pane.
TEST_F(ReportsFolder, AFolderThatCannotBeMadeLeavesTheStationWhereItWasStarted) {
    {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    nameFolder(dir.filePath(QStringLiteral("blocker/reports")));
    const QString started = QDir::currentPath();
    EXPECT_FALSE(enterReportsFolder(*app, guide()));
    EXPECT_EQ(QDir::currentPath(), started);
    EXPECT_TRUE(app->reportsFolder.isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(dir.filePath(QStringLiteral("blocker/reports"))));
    EXPECT_TRUE(boxes[0].text.contains(started));

    createMainFrame();
    EXPECT_EQ(folderPane(), nullptr);
}

// The program itself, laid out as the package installs it: only with
// --from-desktop does it work in ~/QDV2报告; the results outbox it opens at
// start shows where.
struct StartCase {
    const char* name;
    bool fromDesktop;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StationStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(StationStart, WorksInTheReportsFolderOnlyWhenStartedFromTheDesktop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("usr/share/qdv2-station")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("home")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("started")));
    const QString program = root.filePath(QStringLiteral("usr/bin/zelv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELV_STATION_PATH), program));
    const QString guide = root.filePath(QStringLiteral("usr/share/qdv2-station/help.txt"));
    {
        QFile file(guide);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("ZELV_COM1"), pty.slavePath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.remove(QStringLiteral("ZELV_RESULTS_DB"));
    QProcess station;
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(root.filePath(QStringLiteral("started")));
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(program, GetParam().fromDesktop ? QStringList{QStringLiteral("--from-desktop")}
                                                  : QStringList{});
    ASSERT_TRUE(station.waitForStarted(5000));
    // The first poll: the station is up, its start-up done.
    EXPECT_EQ(pty.read(4, 15000), QByteArray::fromHex("FFF00100"));
    ::kill(pid_t(station.processId()), SIGTERM);
    ASSERT_TRUE(station.waitForFinished(10000));
    EXPECT_EQ(station.exitCode(), 0) << station.readAll().constData();

    const QString reports = root.filePath(QStringLiteral("home/QDV2报告"));
    const QString outbox = QStringLiteral("/zelv-results-outbox.sqlite");
    if (GetParam().fromDesktop) {
        EXPECT_TRUE(QFileInfo::exists(reports + outbox));
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("started")) + outbox));
        EXPECT_EQ(QFileInfo(reports + QStringLiteral("/help.txt")).symLinkTarget(), guide);
    } else {
        EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("started")) + outbox));
        EXPECT_FALSE(QFileInfo::exists(reports));
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, StationStart,
                         ::testing::Values(StartCase{"FromTheDesktop", true},
                                           StartCase{"FromATerminal", false}),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
