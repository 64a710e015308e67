// The operator's menu commands: measuring method, help, viewing a report,
// saving a unit document, the port settings.
#include "StationFixture.h"

#include "ui/PortSettingsDialog.h"
#include "ui/TextViewer.h"
#include "ui/UnitDocument.h"
#include "ui/UnitWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

using Menus = StationFixture;

namespace {
// Searches the menu bar's children by object name and gives null when no menu carries it. The
// first test asserts the result for that reason, because checksShown() dereferences the pointer
// without looking.
QMenu* methodMenu(MainWindow* frame) {
    return frame->menuBar()->findChild<QMenu*>(QStringLiteral("menuMethods"));
}

// The check marks as the menu shows them when it opens, in menu order
// 国标1:1, 涤纶2:3, 邻二氯苯, 聚氯乙烯.
QList<bool> checksShown(MainWindow* frame) {
    QMenu* menu = methodMenu(frame);
    // Sending the signal by hand stands in for opening the menu, so whatever is connected to it
    // runs without a popup on the screen. The marks are read only afterwards.
    emit menu->aboutToShow();
    QList<bool> checks;
    // Each action of the menu yields one entry, separators included. An added entry therefore
    // makes the list longer than the four values the test compares with.
    for (QAction* action : menu->actions())
        checks.append(action->isChecked());
    return checks;
}
} // namespace

// Methods 1 to 4 mark exactly one entry each, so method 3 gives false, false, true, false. The
// values 0 and 7 name no entry and must leave all four unmarked rather than keep the mark of the
// case before.
TEST_F(Menus, MethodCheckMarksFollowTheStoredMethod) {
    startStation();
    ASSERT_TRUE(methodMenu(frame.get()));
    struct Case {
        int method;
        QList<bool> checks;
    } cases[] = {{1, {true, false, false, false}},  {2, {false, true, false, false}},
                 {3, {false, false, true, false}},  {4, {false, false, false, true}},
                 {0, {false, false, false, false}}, {7, {false, false, false, false}}};
    for (const auto& c : cases) {
        // The value is set directly and not through a command, so the marks can only come from the
        // stored method at the moment the menu opens.
        app->measureMethod = c.method;
        EXPECT_EQ(checksShown(frame.get()), c.checks) << "method " << c.method;
    }
}

TEST_F(Menus, TheChosenMethodIsTheOneSaved) {
    startStation();
    const std::pair<int, int> commands[] = {{MainWindow::ID_METHOD_1, 1},
                                            {MainWindow::ID_METHOD_2, 2},
                                            {MainWindow::ID_METHOD_3, 3},
                                            {MainWindow::ID_METHOD_4, 4}};
    for (const auto& [command, method] : commands) {
        frame->commandAction(command)->trigger();
        EXPECT_EQ(app->measureMethod, method);
    }
    // The loop leaves method 4 behind. Choosing 2 now gives a value that differs both from that
    // and from the 1 set further down, so each later check can tell where its number came from.
    frame->commandAction(MainWindow::ID_METHOD_2)->trigger();
    // The window goes before the settings are saved, so the choice has to live in the application
    // object and not in the menu.
    frame.reset();
    app->saveSettings();
    QSettings profile(app->profileCompany(), QStringLiteral("ZELV"));
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 2);
    // Puts a different value in memory first. If loadSettings() did nothing, the last check would
    // find 1 and not 2.
    app->measureMethod = 1;
    app->loadSettings();
    EXPECT_EQ(app->measureMethod, 2);
}

// Puts a recording script in the place of the external text viewer and answers the file dialogs
// through hooks. The environment variables and the hooks are process-wide, so each test must leave
// them cleared for the next one.
class Viewer : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        // A viewer that writes down the arguments it was given.
        script = dir.filePath(QStringLiteral("viewer.sh"));
        record = dir.filePath(QStringLiteral("viewer-args"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes the argument count and then each argument on its own line, so a single
        // help.txt gives "1\nhelp.txt\n". It writes to a .tmp name and renames it at the end,
        // because viewerArguments() waits only for the file to exist and must not read half a
        // record.
        file.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ZELV_VIEWER_RECORD.tmp\"\n"
                   "mv \"$ZELV_VIEWER_RECORD.tmp\" \"$ZELV_VIEWER_RECORD\"\n");
        // Closing flushes the script to the disk before anything tries to run it.
        file.close();
        // The script is started as a program, which needs the execute permission.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("ZELV_TEXT_VIEWER", script.toLocal8Bit());
        qputenv("ZELV_VIEWER_RECORD", record.toLocal8Bit());
    }
    void TearDown() override {
        // The tests' hooks capture their local variables by reference. One left in place would
        // refer to variables that are gone once its test has returned.
        UnitDocument::setOpenDialogHook({});
        UnitDocument::setSaveDialogHook({});
        qunsetenv("ZELV_TEXT_VIEWER");
        qunsetenv("ZELV_VIEWER_RECORD");
        StationFixture::TearDown();
    }
    // The arguments the viewer received: count, then each on its own line.
    QByteArray viewerArguments() {
        // The viewer is a separate process, so its record appears some time after the command
        // returns. An empty result means that no record came within 5 seconds; a viewer started
        // without arguments would still have written "0\n".
        if (!waitFor([&] { return QFile::exists(record); }, 5000))
            return {};
        QFile file(record);
        file.open(QIODevice::ReadOnly);
        const QByteArray args = file.readAll();
        // Removing the record makes the next call wait for the next viewer. Without this, a loop
        // over several files would read the first answer again and again.
        file.remove();
        return args;
    }
    QString script;
    QString record;
};

TEST_F(Viewer, HelpOpensHelpTxtFromTheCurrentFolder) {
    startStation();
    frame->commandAction(MainWindow::ID_HELP)->trigger();
    EXPECT_EQ(viewerArguments(), QByteArray("1\nhelp.txt\n"));
}

// The names hold spaces, quotes and characters that a shell would expand or take as the end of a
// command. Each must arrive unchanged as one argument, without its folder, because that folder
// becomes the current one.
TEST_F(Viewer, AReportFileReachesTheViewerWholeAsItsOneArgument) {
    startStation();
    const QString folder = dir.filePath(QStringLiteral("other reports"));
    // The folder's own name contains a space too, so changing to it is tested along with the file
    // names.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString names[] = {QStringLiteral("240508.txt"),
                             QStringLiteral("空白.txt"),
                             QStringLiteral("a b.txt"),
                             QStringLiteral("x;touch pwned;.txt"),
                             QStringLiteral("$(touch pwned).txt"),
                             QStringLiteral("it's \"quoted\" `touch pwned`.txt")};
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        // The temporary object creates an empty file and closes it at the end of the statement;
        // only the name matters here.
        QFile(path).open(QIODevice::WriteOnly);
        // The hook refers to the path of this pass, so it is set anew each time round.
        UnitDocument::setOpenDialogHook([&](QWidget*, const QString&) { return path; });
        auto* unit = qobject_cast<UnitWindow*>(frame->workspace()->subWindowList().first());
        frame->workspace()->setActiveSubWindow(unit);
        frame->commandAction(MainWindow::ID_FILE_OPEN)->trigger();
        // For "a b.txt" the record must be "1\na b.txt\n". Splitting at the space would give a
        // count of 2 and two shorter lines.
        EXPECT_EQ(viewerArguments(), "1\n" + name.toUtf8() + "\n") << name.toStdString();
        // The chosen file's folder is the current folder from now on.
        EXPECT_EQ(QDir::currentPath(), QDir(folder).canonicalPath());
    }
    // Had a shell run the touch hidden in some of the names, a file called pwned would exist. Both
    // the reports' folder and the fixture's own folder are searched for it.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));

    // Cancelling the dialog does nothing.
    UnitDocument::setOpenDialogHook([](QWidget*, const QString&) { return QString(); });
    frame->commandAction(MainWindow::ID_FILE_OPEN)->trigger();
    // The last viewerArguments() removed the record, so a file found now would mean a new viewer.
    // Its absence is only known after the full 500 ms, since a viewer needs time to write.
    EXPECT_FALSE(waitFor([&] { return QFile::exists(record); }, 500));
}

// A file whose name begins with '-' reaches the viewer as a file, never as
// something it could read as an option.
TEST_F(Viewer, ADashNameReachesTheViewerAsAPath) {
    startStation();
    const QString path = dir.filePath(QStringLiteral("-rf.txt"));
    QFile(path).open(QIODevice::WriteOnly);
    UnitDocument::setOpenDialogHook([&](QWidget*, const QString&) { return path; });
    frame->workspace()->setActiveSubWindow(frame->workspace()->subWindowList().first());
    frame->commandAction(MainWindow::ID_FILE_OPEN)->trigger();
    // The leading "./" keeps the path relative to the current folder, while its first character is
    // no longer a dash.
    EXPECT_EQ(viewerArguments(), QByteArray("1\n./-rf.txt\n"));
}

// A viewer that cannot be started is reported, not passed over in silence.
TEST_F(Viewer, AViewerThatCannotStartIsReported) {
    startStation();
    // Replaces the recording script set up by the fixture with a path at which nothing exists.
    qputenv("ZELV_TEXT_VIEWER", dir.filePath(QStringLiteral("no-such-viewer")).toLocal8Bit());
    frame->commandAction(MainWindow::ID_HELP)->trigger();
    // Exactly one box must have been noted by the time trigger() returns. The check is fatal
    // because the next lines index the list.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ZELV"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("no-such-viewer")))
        << boxes[0].text.toStdString();
}

namespace {
// The station's viewer window that is open now, if any.
TextViewerWindow* openViewer() {
    // The tests get no pointer to the viewer from the command, so it is looked up among the
    // top-level windows. The visibility check passes over a viewer that was closed but may not be
    // destroyed yet.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<TextViewerWindow*>(window); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}
} // namespace

// Without a named viewer the station shows the file itself: the help from
// UTF-8, a report from code page 936, read-only, monospaced, with find.
TEST_F(Viewer, TheStationsOwnViewerDecodesAndFinds) {
    // Takes back what SetUp() put in the environment, so the station uses its own window and not
    // the script.
    qunsetenv("ZELV_TEXT_VIEWER");
    startStation();
    const QString help = QStringLiteral("一、概述\n本程序通过一根串口线控制仪器。\n");
    {
        // The inner block closes the file, and so flushes it, before the station opens it.
        QFile file(dir.filePath(QStringLiteral("help.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(help.toUtf8());
    }
    frame->commandAction(MainWindow::ID_HELP)->trigger();
    TextViewerWindow* viewer = openViewer();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->text()->toPlainText(), help);
    EXPECT_TRUE(viewer->text()->isReadOnly());
    const QFontMetrics metrics(viewer->text()->font());
    // Two Chinese characters must be as wide as four digits. Columns that mix both line up only at
    // this ratio of one to two.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("粘度")),
              metrics.horizontalAdvance(QStringLiteral("0123")));
    viewer->close();

    // "   粘度管号: 007" in GBK, after a line of the day.
    const QByteArray report = QByteArray::fromHex("0d0a202020d5b3b6c8b9dcbac53a203030370d0a");
    const QString path = dir.filePath(QStringLiteral("240508.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(report);
    }
    UnitDocument::setOpenDialogHook([&](QWidget*, const QString&) { return path; });
    frame->workspace()->setActiveSubWindow(frame->workspace()->subWindowList().first());
    frame->commandAction(MainWindow::ID_FILE_OPEN)->trigger();
    viewer = openViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->windowTitle().startsWith(QStringLiteral("240508.txt")));
    // The report starts and ends with the bytes 0D 0A, and each pair shows as one line feed. The
    // eight bytes from D5 to C5 become four characters, two bytes for each.
    EXPECT_EQ(viewer->text()->toPlainText(), QStringLiteral("\n   粘度管号: 007\n"));
    // Both files were shown without a box, so the single box counted at the end can only belong to
    // the missing help file.
    EXPECT_TRUE(boxes.isEmpty());

    // Ctrl+F, the text, Enter: the cursor selects the match.
    QApplication::setActiveWindow(viewer);
    // Shortcuts are matched against the active window, so Ctrl+F has to wait until the viewer is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    QTest::keyClick(viewer, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(viewer->findField()->isVisible());
    QTest::keyClicks(viewer->findField(), QStringLiteral("007"));
    QTest::keyClick(viewer->findField(), Qt::Key_Return);
    EXPECT_EQ(viewer->text()->textCursor().selectedText(), QStringLiteral("007"));
    // Typing into the text changes nothing.
    QTest::keyClicks(viewer->text(), QStringLiteral("xyz"));
    EXPECT_EQ(viewer->text()->toPlainText(), QStringLiteral("\n   粘度管号: 007\n"));

    // Printing goes through the same document; here to a PDF file.
    QPrinter printer;
    // Output to PDF needs no printer on the machine that runs the tests.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    viewer->printTo(printer);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("printed.pdf"))).size(), 0);
    viewer->close();

    // A file that cannot be read: a box says so.
    QFile::remove(dir.filePath(QStringLiteral("help.txt")));
    frame->commandAction(MainWindow::ID_HELP)->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("help.txt")));
}

TEST_F(Viewer, SavingAUnitWritesAnEmptyFileAndRenamesTheWindow) {
    startStation();
    const QString path = dir.filePath(QStringLiteral("unit.sav"));
    // The check inside the hook sees the name the program offers, which is the unit's name, before
    // the test answers with another path.
    UnitDocument::setSaveDialogHook([&](QWidget*, const QString& proposed) {
        EXPECT_EQ(proposed, QStringLiteral("测定单元2"));
        return path;
    });
    // Creation order makes index 1 the second unit whatever window is on top, and so matches the
    // proposed name 测定单元2.
    auto* unit =
        qobject_cast<UnitWindow*>(frame->workspace()->subWindowList(QMdiArea::CreationOrder).at(1));
    frame->workspace()->setActiveSubWindow(unit);
    frame->commandAction(MainWindow::ID_FILE_SAVE)->trigger();
    QFile file(path);
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(unit->windowTitle(), QStringLiteral("unit.sav"));

    // Saved once, it saves again to the same file without asking.
    QFile(path).open(QIODevice::Append);
    // A second question would end up in this hook, which fails the test and answers like a
    // cancelled dialog.
    UnitDocument::setSaveDialogHook([](QWidget*, const QString&) {
        ADD_FAILURE() << "asked again for a file name";
        return QString();
    });
    frame->commandAction(MainWindow::ID_FILE_SAVE)->trigger();
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

// Save never empties a file that has contents, such as the day's reports;
// the operator is told and the file stays as it was.
TEST_F(Viewer, SavingOverAFileWithContentsIsRefused) {
    startStation();
    const QString report = dir.filePath(QStringLiteral("240508.txt"));
    const QByteArray reports = "\r\n   测定时间: 2024-05-08 10:00\r\n\r\n\r\n";
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reports);
    }
    UnitDocument::setSaveDialogHook([&](QWidget*, const QString&) { return report; });
    auto* unit = qobject_cast<UnitWindow*>(frame->workspace()->subWindowList().at(0));
    frame->workspace()->setActiveSubWindow(unit);
    // Kept from before the attempt, because a refused save must not rename the window as a
    // successful one does.
    const QString title = unit->windowTitle();
    frame->commandAction(MainWindow::ID_FILE_SAVE)->trigger();

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is read in binary, so a changed line ending would show up as well as lost text.
    EXPECT_EQ(file.readAll(), reports);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ZELV"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("240508.txt")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(unit->windowTitle(), title);
}

TEST_F(Menus, ThePortDialogShowsTheLineInUse) {
    startStation();
    QStringList shown;
    bool allDisabled = true;
    // The dialog is modal, and trigger() does not return until it closes. The timer is set
    // beforehand and fires inside the dialog's own event loop, where the test can read the boxes.
    QTimer::singleShot(0, frame.get(), [&] {
        auto* dialog = qobject_cast<PortSettingsDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        for (const char* name :
             {"portBox", "baudBox", "dataBitsBox", "stopBitsBox", "parityBox", "flowControlBox"}) {
            auto* box = dialog->findChild<QComboBox*>(QLatin1String(name));
            ASSERT_TRUE(box) << name;
            shown.append(box->currentText());
            // Starts as true and stays so only while every box is disabled; one enabled box turns
            // it false for good.
            allDisabled = allDisabled && !box->isEnabled();
        }
        // Closes the dialog after the last box is read, which lets the trigger() below return.
        dialog->accept();
    });
    frame->commandAction(MainWindow::ID_PORT_SETTINGS)->trigger();
    // The values stand in the order of the names in the loop, from the port down to the parity 无
    // and the flow control 没有.
    EXPECT_EQ(shown, QStringList({"COM1", "4800", "8", "1", "无", "没有"}));
    EXPECT_TRUE(allDisabled);
}

// The limits dialog names the methods as the 测定方法 menu does.
TEST_F(Menus, TheLimitsDialogNamesTheMethodsAsTheMenuDoes) {
    startStation();
    QStringList menu;
    // The texts are taken in menu order, so the comparison at the end covers the order of the
    // methods as well as their wording.
    for (QAction* action : methodMenu(frame.get())->actions())
        menu << action->text();
    QStringList dialog;
    QTimer::singleShot(0, frame.get(), [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_TRUE(modal);
        auto* table = modal->findChild<QTableWidget*>(QStringLiteral("methodLimits"));
        ASSERT_TRUE(table);
        for (int row = 0; row < table->rowCount(); ++row)
            dialog << table->verticalHeaderItem(row)->text();
        // Escape ends the modal dialog once its row headings are copied, so that the command can
        // return.
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    frame->findChild<QAction*>(QStringLiteral("checkLimitsAction"))->trigger();
    // Comparing the menu with fixed names first keeps two empty lists from passing as equal.
    EXPECT_EQ(menu, (QStringList{"国标1:1", "涤纶2:3", "邻二氯苯", "聚氯乙烯"}));
    EXPECT_EQ(dialog, menu);
}
