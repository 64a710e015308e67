/*
 * Checks the station's main window and its six unit windows: where they stand, what the user can
 * and cannot do to them, and what the start and end of the program do with ports and settings.
 * Fixture tests share `app`, `frame` and `dir`; most call startStation() first and then work on
 * `frame`, while the failed start and the default weights drive the start-up pieces themselves.
 * UnitWindow::columnRect is pinned to literal rectangles first, and later tests then use it as the
 * expected geometry. The two plain TESTs need no running station.
 */
#include "StationFixture.h"

#include "core/link/SerialChannel.h"
#include "ui/DialogUnits.h"
#include "ui/InstanceIdentity.h"
#include "ui/Startup.h"
#include "ui/UnitView.h"
#include "ui/UnitWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolBar>

using Shell = StationFixture;

// A column is a sixth of the workspace's width, rounded down, and the unit's number less one picks
// it: for 测定单元2 in 1366 x 600, 1366 / 6 = 227, so x runs from 227 to 453. The top is 250, or
// height less window height if that is smaller (600 - 420 = 180), but not below 0. QRect's corner
// points are inclusive, hence 799 for a height of 800.
TEST(ChildFrameColumns, EachUnitStandsInItsColumn) {
    struct Case {
        const char* title;
        QSize workspace;
        int windowHeight;
        QRect expected;
    } cases[] = {
        {"测定单元1", {1200, 800}, 400, QRect(QPoint(0, 250), QPoint(199, 799))},
        {"测定单元3", {1200, 800}, 0, QRect(QPoint(400, 250), QPoint(599, 799))},
        {"测定单元6", {1205, 700}, 450, QRect(QPoint(1000, 250), QPoint(1199, 699))},
        // Beyond the sixth column, and no number at all (column -1).
        {"测定单元7", {1200, 800}, 400, QRect(QPoint(1200, 250), QPoint(1399, 799))},
        {"report.txt", {1200, 800}, 400, QRect(QPoint(-200, 250), QPoint(-1, 799))},
        // Too low for the whole window below 250: the column starts higher,
        // at most up to the workspace's top.
        {"测定单元2", {1366, 600}, 420, QRect(QPoint(227, 180), QPoint(453, 599))},
        {"测定单元", {600, 300}, 420, QRect(QPoint(-100, 0), QPoint(-1, 299))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnitWindow::columnRect(QString::fromUtf8(c.title), c.workspace, c.windowHeight),
                  c.expected)
            << c.title;
}

TEST_F(Shell, StartUpTilesTheUnitsIntoTheirColumns) {
    startStation();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("QDV-2 型自动粘度测定仪:COM1"));
    const QSize workspace = frame->workspace()->viewport()->size();
    // Works out the expected place from the window's own title and minimum height, so the checks
    // hold for whatever workspace size the screen gives.
    const auto column = [&](QMdiSubWindow* window) {
        return UnitWindow::columnRect(window->windowTitle(), workspace,
                                      window->minimumSizeHint().height());
    };
    for (QMdiSubWindow* window : frame->workspace()->subWindowList()) {
        EXPECT_EQ(window->geometry(), column(window)) << window->windowTitle().toStdString();
        // The whole form shows, down to the workspace's bottom.
        EXPECT_GE(window->widget()->height(), window->widget()->minimumHeight());
        EXPECT_EQ(window->geometry().bottom(), workspace.height() - 1);
        // A size set from outside does not stick: the window is back in its column as soon as
        // resize() returns.
        window->resize(300, 300);
        EXPECT_EQ(window->geometry(), column(window));
    }
    // Cascading leaves every window in its column as well.
    frame->commandAction(MainWindow::ID_WINDOW_CASCADE)->trigger();
    for (QMdiSubWindow* window : frame->workspace()->subWindowList())
        EXPECT_EQ(window->geometry(), column(window));

    // Resizing the main window alone moves no unit.
    QList<QRect> before;
    // Taken before showNormal(), so neither leaving the present window state nor halving the size
    // may move a unit.
    for (QMdiSubWindow* window : frame->workspace()->subWindowList())
        before.append(window->geometry());
    frame->showNormal();
    frame->resize(frame->width() / 2, frame->height() / 2);
    QList<QRect> after;
    for (QMdiSubWindow* window : frame->workspace()->subWindowList())
        after.append(window->geometry());
    EXPECT_EQ(after, before);

    EXPECT_TRUE(frame->findChild<QToolBar*>());
    EXPECT_EQ(frame->statusBar()->findChild<QLabel*>(QStringLiteral("idleText"))->text(),
              QStringLiteral("就绪"));
}

TEST_F(Shell, UnitWindowsCannotBeClosed) {
    startStation();
    QMdiSubWindow* window = frame->workspace()->subWindowList().constFirst();
    EXPECT_FALSE(window->close());
    EXPECT_EQ(frame->workspace()->subWindowList().size(), 6);
}

// The unit log in a monospaced CJK face: a Chinese character takes exactly
// two columns, so "预热  1: 137.95s" rows line up; and a click on a line
// neither selects nor frames it.
TEST_F(Shell, TheUnitLogLinesUpAndShowsNoSelection) {
    startStation();
    auto* log = unitView(0)->findChild<QListWidget*>(QStringLiteral("runLog"));
    ASSERT_TRUE(log);
    const QFontMetrics metrics(log->font());
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("预热")),
              4 * metrics.horizontalAdvance(QLatin1Char('1')));
    // The four leading spaces on the right stand in for the two characters of 预热, so the digits
    // after them begin at the same x in both rows.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("预热  1: 137.95s")),
              metrics.horizontalAdvance(QStringLiteral("      1: 137.95s")));
    log->addItem(QStringLiteral("预热  1: 137.95s"));
    log->addItem(QStringLiteral("预热  2: 138.05s"));
    // A taller unit window gives the log more lines; never fewer than a
    // whole run takes.
    UnitView* unit = unitView(0);
    // The rows must be added before this, as sizeHintForRow(0) gives -1 for an empty list. The
    // frame counts twice, for top and bottom.
    const int whole = UnitView::kLogLinesShown * log->sizeHintForRow(0) + 2 * log->frameWidth();
    // All 200 extra pixels go to the log, and it gives them all back when the unit shrinks to its
    // minimum height.
    unit->resize(unit->width(), unit->minimumHeight() + 200);
    EXPECT_EQ(log->height(), whole + 200);
    unit->resize(unit->width(), unit->minimumHeight());
    EXPECT_EQ(log->height(), whole);

    QTest::mouseClick(log->viewport(), Qt::LeftButton, {},
                      log->visualItemRect(log->item(1)).center());
    EXPECT_TRUE(log->selectedItems().isEmpty());
    EXPECT_FALSE(log->hasFocus());
}

TEST_F(Shell, UnitWindowsOfferNoClose) {
    startStation();
    for (QMdiSubWindow* window : frame->workspace()->subWindowList()) {
        // No close box on the title bar: it has no place there to click.
        QStyleOptionTitleBar bar;
        // The style decides from the window flags which buttons get a place, so an empty rectangle
        // means the button is not offered.
        bar.initFrom(window);
        bar.titleBarFlags = window->windowFlags();
        bar.subControls = QStyle::SC_All;
        bar.rect = QRect(0, 0, window->width(), 24);
        EXPECT_TRUE(
            window->style()
                ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, window)
                .isEmpty());
        // The counter-check: the minimise button does get a place from the same option, so the
        // empty close rectangle is not just the result of an option the style cannot use.
        EXPECT_FALSE(
            window->style()
                ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarMinButton, window)
                .isEmpty());
        for (const QAction* action : window->systemMenu()->actions())
            EXPECT_NE(action->shortcut(), QKeySequence(QKeySequence::Close))
                << action->text().toStdString();
    }
}

TEST_F(Shell, AFailedOpenEndsTheStartAndStillWritesTheSettingsBack) {
    // The device path does not exist, so opening the port fails and the start ends there.
    qputenv("ZELV_COM1", "/nonexistent/qdv2-line");
    const QByteArray tubes = QByteArray::fromHex("3132000000004842");
    {
        // The inner scopes close the file and destroy the QSettings, so both are written out
        // before initInstance() runs.
        QFile file(dir.filePath("qdv2.sav"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tubes);
    }
    {
        QSettings profile(app->profileCompany(), QStringLiteral("ZELV"));
        profile.setValue(QStringLiteral("Settings/CheckMode"), 7);
    }
    EXPECT_FALSE(initInstance(*app));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("串口初始化出错!"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ZELV"));
    // No window came back from the failed start, so the test calls the write-back itself.
    exitInstance(*app);

    QSettings profile(app->profileCompany(), QStringLiteral("ZELV"));
    // 7 is none of the methods 1 to 4, yet it comes back as it was instead of being replaced by a
    // default.
    EXPECT_EQ(profile.value(QStringLiteral("Settings/CheckMode")).toInt(), 7);
    EXPECT_EQ(profile.value(QStringLiteral("Settings/PortSetting")).toString(),
              QStringLiteral("1,4800,N,8,1"));
    QFile file(dir.filePath("qdv2.sav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), tubes);
}

TEST_F(Shell, ASecondProgramWorksOnTheSecondPort) {
    // Has to hold the instance name before the station starts: finding the name taken is what
    // sends the start to the second port.
    InstanceIdentity first(app->instanceName());
    ASSERT_TRUE(first.listen());
    qputenv("ZELV_COM2", pty.slavePath().toLocal8Bit());
    startStation();
    EXPECT_EQ(app->m_portSetting, QStringLiteral("2,4800,N,8,1"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("QDV-2 型自动粘度测定仪:COM2"));
    EXPECT_EQ(frame->getSerialPort()->getPortNumber(), 2u);
    EXPECT_EQ(readLine(4), QByteArray::fromHex("FFF00100"));
    // The environment belongs to the whole process, so the variable would otherwise reach the
    // tests that run after this one.
    qunsetenv("ZELV_COM2");
}

TEST_F(Shell, NewUnitsTakeTheMethodsDefaultWeight) {
    struct Case {
        int method;
        float weight;
    } cases[] = {{1, 0.125f}, {2, 0.13f}, {3, 0.2f}, {4, 0.125f}, {0, 0.0f}, {7, 0.0f}};
    for (const auto& c : cases) {
        // Set before the window and its unit are made, since the weight is read from a newly made
        // unit. Methods outside 1 to 4, here 0 and 7, give a weight of 0.
        app->measureMethod = c.method;
        frame = std::make_unique<MainWindow>(*app);
        ASSERT_EQ(frame->onCreate(), 0);
        UnitWindow* window = frame->newUnitWindow();
        EXPECT_EQ(window->view()->unit().record().m_sampleWeight, c.weight)
            << "method " << c.method;
        // Destroys this window before the next round builds its own; assigning alone would
        // construct the new one while the old still exists.
        frame.reset();
    }
}

TEST_F(Shell, AMaximisedUnitKeepsTheTitleAndAMinimisedOneItsColumn) {
    startStation();
    const QString title = frame->windowTitle();
    auto* unit3 =
        qobject_cast<UnitWindow*>(frame->workspace()->subWindowList(QMdiArea::CreationOrder).at(2));
    // Qt by default works a maximised subwindow's title into the main window's title; the
    // station's title must stay as it is.
    unit3->showMaximized();
    EXPECT_TRUE(unit3->isMaximized());
    EXPECT_EQ(frame->windowTitle(), title);
    unit3->showNormal();
    EXPECT_EQ(frame->windowTitle(), title);

    const QRect column =
        UnitWindow::columnRect(unit3->windowTitle(), frame->workspace()->viewport()->size(),
                               unit3->minimumSizeHint().height());
    EXPECT_EQ(unit3->geometry(), column);
    unit3->showMinimized();
    // Polls with the event loop running, because the minimised window may reach its place only
    // after further events. It belongs at the top of its own column, not in a row along the bottom
    // as QMdiArea would arrange it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return unit3->pos() == column.topLeft(); }, 2000))
        << unit3->pos().x() << "," << unit3->pos().y();
    EXPECT_LT(unit3->height(), column.height());
    unit3->showNormal();
    EXPECT_EQ(unit3->geometry(), column);
}

TEST(InstanceIdentityHandOver, ASecondCopyTakesTheNameWhenTheFirstEnds) {
    // The process id keeps copies of this test running side by side from taking each other's name.
    const QString name =
        QStringLiteral("zelv-test-handover-%1").arg(QCoreApplication::applicationPid());
    auto first = std::make_unique<InstanceIdentity>(name);
    ASSERT_TRUE(first->listen());
    InstanceIdentity second(name);
    // Returns at once while the name is held; the second copy takes it over later, from the event
    // loop, once the first is destroyed.
    second.listenWhenFree();
    EXPECT_FALSE(second.isListening());
    first.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isListening(); }, 5000));
    EXPECT_TRUE(InstanceIdentity::otherInstanceRunning(name));
}

// Ctrl+Tab goes through the six units in their order and round again;
// Ctrl+Shift+Tab goes back the same way.
TEST_F(Shell, CtrlTabGoesThroughEveryUnitInOrder) {
    startStation();
    QMdiArea* workspace = frame->workspace();
    const QList<QMdiSubWindow*> units = workspace->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(units.size(), 6);
    workspace->setActiveSubWindow(units[0]);
    frame->activateWindow();
    // Without an active window there may be no focus widget, and the keys would not take the path
    // an operator's do.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Looked up afresh for each press, since the focus moves along with the active unit.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(target, key, modifiers);
        QCoreApplication::processEvents();
        // Gives the unit's number from 1, or 0 if none of the units is active.
        return units.indexOf(workspace->activeSubWindow()) + 1;
    };
    QList<int> forward;
    for (int i = 0; i < 7; ++i)
        forward << press(Qt::Key_Tab, Qt::ControlModifier);
    // Starting at unit 1, seven presses pass 6 and wrap round to 1, ending on 2; the three steps
    // back then go from there to 1, 6 and 5.
    EXPECT_EQ(forward, (QList<int>{2, 3, 4, 5, 6, 1, 2}));
    QList<int> back;
    // Qt reports Shift+Tab as Key_Backtab, so that is the key sent along with the Shift modifier.
    for (int i = 0; i < 3; ++i)
        back << press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(back, (QList<int>{1, 6, 5}));
}
