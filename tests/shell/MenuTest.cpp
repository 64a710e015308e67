// The operator's menu commands: measuring method, help, viewing a report,
// saving a unit document, the port settings.
#include "StationFixture.h"

#include "shell/ChildFrm.h"
#include "shell/PortSetDlg.h"
#include "shell/ZELVDoc.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>

using Menus = StationFixture;

namespace {
QMenu* MethodMenu(CMainFrame* frame) {
    return frame->menuBar()->findChild<QMenu*>(QStringLiteral("menuMethods"));
}

// The check marks as the menu shows them when it opens, in menu order
// 国标1:1, 涤纶2:3, 邻二氯苯, 聚氯乙烯.
QList<bool> ChecksShown(CMainFrame* frame) {
    QMenu* menu = MethodMenu(frame);
    emit menu->aboutToShow();
    QList<bool> checks;
    for (QAction* action : menu->actions())
        checks.append(action->isChecked());
    return checks;
}
} // namespace

TEST_F(Menus, MethodCheckMarksFollowTheStoredMethod) {
    StartStation();
    ASSERT_TRUE(MethodMenu(frame.get()));
    struct Case {
        int method;
        QList<bool> checks;
    } cases[] = {{1, {true, false, false, false}},  {2, {false, true, false, false}},
                 {3, {false, false, true, false}},  {4, {false, false, false, true}},
                 {0, {false, false, false, false}}, {7, {false, false, false, false}}};
    for (const auto& c : cases) {
        app->MeasureMethod = c.method;
        EXPECT_EQ(ChecksShown(frame.get()), c.checks) << "method " << c.method;
    }
}

TEST_F(Menus, TheChosenMethodIsTheOneSaved) {
    StartStation();
    const std::pair<int, int> commands[] = {{CMainFrame::ID_METHOD_1, 1},
                                            {CMainFrame::ID_METHOD_2, 2},
                                            {CMainFrame::ID_METHOD_3, 3},
                                            {CMainFrame::ID_METHOD_4, 4}};
    for (const auto& [command, method] : commands) {
        frame->CommandAction(command)->trigger();
        EXPECT_EQ(app->MeasureMethod, method);
    }
    frame->CommandAction(CMainFrame::ID_METHOD_2)->trigger();
    frame.reset();
    app->SaveSettings();
    QSettings profile(app->ProfileCompany(), QStringLiteral("ZELV"));
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 2);
    app->MeasureMethod = 1;
    app->LoadSettings();
    EXPECT_EQ(app->MeasureMethod, 2);
}

class Viewer : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        // A viewer that writes down the arguments it was given.
        script = dir.filePath(QStringLiteral("viewer.sh"));
        record = dir.filePath(QStringLiteral("viewer-args"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ZELV_VIEWER_RECORD.tmp\"\n"
                   "mv \"$ZELV_VIEWER_RECORD.tmp\" \"$ZELV_VIEWER_RECORD\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ZELV_TEXT_VIEWER", script.toLocal8Bit());
        qputenv("ZELV_VIEWER_RECORD", record.toLocal8Bit());
    }
    void TearDown() override {
        CZELVDoc::SetOpenDialogHook({});
        CZELVDoc::SetSaveDialogHook({});
        qunsetenv("ZELV_TEXT_VIEWER");
        qunsetenv("ZELV_VIEWER_RECORD");
        StationFixture::TearDown();
    }
    // The arguments the viewer received: count, then each on its own line.
    QByteArray ViewerArguments() {
        if (!WaitFor([&] { return QFile::exists(record); }, 5000))
            return {};
        QFile file(record);
        file.open(QIODevice::ReadOnly);
        const QByteArray args = file.readAll();
        file.remove();
        return args;
    }
    QString script;
    QString record;
};

TEST_F(Viewer, HelpOpensHelpTxtFromTheCurrentFolder) {
    StartStation();
    frame->CommandAction(CMainFrame::ID_HELP)->trigger();
    EXPECT_EQ(ViewerArguments(), QByteArray("1\nhelp.txt\n"));
}

TEST_F(Viewer, AReportFileReachesTheViewerWholeAsItsOneArgument) {
    StartStation();
    const QString folder = dir.filePath(QStringLiteral("other reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString names[] = {QStringLiteral("240508.txt"),
                             QStringLiteral("空白.txt"),
                             QStringLiteral("a b.txt"),
                             QStringLiteral("x;touch pwned;.txt"),
                             QStringLiteral("$(touch pwned).txt"),
                             QStringLiteral("it's \"quoted\" `touch pwned`.txt")};
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        QFile(path).open(QIODevice::WriteOnly);
        CZELVDoc::SetOpenDialogHook([&](QWidget*, const QString&) { return path; });
        auto* unit = qobject_cast<CChildFrame*>(frame->Workspace()->subWindowList().first());
        frame->Workspace()->setActiveSubWindow(unit);
        frame->CommandAction(CMainFrame::ID_FILE_OPEN)->trigger();
        EXPECT_EQ(ViewerArguments(), "1\n" + name.toUtf8() + "\n") << name.toStdString();
        // The chosen file's folder is the current folder from now on.
        EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
    }
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));

    // Cancelling the dialog does nothing.
    CZELVDoc::SetOpenDialogHook([](QWidget*, const QString&) { return QString(); });
    frame->CommandAction(CMainFrame::ID_FILE_OPEN)->trigger();
    EXPECT_FALSE(WaitFor([&] { return QFile::exists(record); }, 500));
}

TEST_F(Viewer, SavingAUnitWritesAnEmptyFileAndRenamesTheWindow) {
    StartStation();
    const QString path = dir.filePath(QStringLiteral("unit.sav"));
    CZELVDoc::SetSaveDialogHook([&](QWidget*, const QString& proposed) {
        EXPECT_EQ(proposed, QStringLiteral("测定单元2"));
        return path;
    });
    auto* unit = qobject_cast<CChildFrame*>(
        frame->Workspace()->subWindowList(QMdiArea::CreationOrder).at(1));
    frame->Workspace()->setActiveSubWindow(unit);
    frame->CommandAction(CMainFrame::ID_FILE_SAVE)->trigger();
    QFile file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(unit->windowTitle(), QStringLiteral("unit.sav"));

    // Saved once, it saves again to the same file without asking.
    QFile(path).open(QIODevice::Append);
    CZELVDoc::SetSaveDialogHook([](QWidget*, const QString&) {
        ADD_FAILURE() << "asked again for a file name";
        return QString();
    });
    frame->CommandAction(CMainFrame::ID_FILE_SAVE)->trigger();
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(Menus, ThePortDialogShowsTheLineInUse) {
    StartStation();
    QStringList shown;
    bool allDisabled = true;
    QTimer::singleShot(0, frame.get(), [&] {
        auto* dialog = qobject_cast<CPortSetDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        for (int id = 6000; id <= 6005; ++id) {
            auto* box = dialog->findChild<QComboBox*>(QStringLiteral("combo%1").arg(id));
            ASSERT_TRUE(box) << id;
            shown.append(box->currentText());
            allDisabled = allDisabled && !box->isEnabled();
        }
        dialog->accept();
    });
    frame->CommandAction(CMainFrame::ID_PORT_SETTINGS)->trigger();
    EXPECT_EQ(shown, QStringList({"COM1", "4800", "8", "1", "无", "没有"}));
    EXPECT_TRUE(allDisabled);
}
