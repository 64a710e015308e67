#include "StationFixture.h"

#include "CpuTime.h"
#include "core/link/Protocol.h"

#include "core/link/LinkSupervisor.h"
#include "core/link/SerialChannel.h"
#include "ui/UnitWindow.h"
#include "ui/InstanceIdentity.h"
#include "ui/Startup.h"
#include "ui/UnitView.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");

bool shownAbsent(const UnitView* unit) {
    return unit->pictureId() == 169 && !unit->startButton()->isEnabled() &&
           !unit->stopButton()->isEnabled();
}
bool shownIdle(const UnitView* unit) {
    return unit->pictureId() == 158 && unit->startButton()->isEnabled() &&
           unit->stopButton()->isEnabled();
}
} // namespace

using Link = StationFixture;

// With no instrument answering: a poll at once, the warning and a poll at
// 3000 ms, polls every 500 ms, all six units absent at 10000 ms and silence
// after. A list that comes after the give-up is still applied and confirmed.
TEST_F(Link, WatchdogTimelineWithoutAnInstrument) {
    int depth = 0;
    int deepest = 0;
    QElapsedTimer clock;
    QList<qint64> boxTimes;
    QList<qint64> polls;
    // Reads the polls as they go out, from whichever loop is running.
    auto readPolls = [&](int forMs) {
        QElapsedTimer spent;
        spent.start();
        while (spent.elapsed() < forMs) {
            const QByteArray got = readLine(4, 50);
            if (got == kPoll)
                polls.append(clock.elapsed());
            else
                ASSERT_TRUE(got.isEmpty()) << got.toHex().constData();
        }
    };
    // Each box stays open 1.2 s, its own loop running, as an operator would
    // leave it: polling goes on and no second box opens meanwhile.
    whileBoxOpen = [&](const RecordedBox&) {
        boxTimes.append(clock.elapsed());
        deepest = std::max(deepest, ++depth);
        readPolls(1200);
        --depth;
    };
    clock.start();
    startStation();
    while (clock.elapsed() < 11500)
        readPolls(100);

    ASSERT_GE(polls.size(), 12);
    EXPECT_LT(polls[0], 2500); // before the first repeat, however slow the start
    EXPECT_GT(polls[1], 2500);
    EXPECT_LT(polls[1], 4500);
    for (int i = 2; i < polls.size(); ++i)
        EXPECT_LT(polls[i] - polls[i - 1], 1000) << "poll " << i;
    EXPECT_GT(polls.constLast(), 9000);
    EXPECT_LT(polls.constLast(), 10500);

    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes[0].caption, QStringLiteral("QDV2出错"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("出错：通讯失败!"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_GT(boxTimes[0], 2500);
    EXPECT_EQ(deepest, 1);
    EXPECT_LT(boxes.size(), polls.size() - 1);

    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(shownAbsent(unitView(slot))) << "unit " << slot + 1;
    EXPECT_FALSE(frame->isTimerActive(1));
    EXPECT_FALSE(frame->isTimerActive(2));

    // The answer to an earlier poll, arriving after the give-up.
    deliver(QByteArray::fromHex("FFF0010203040506"));
    EXPECT_EQ(readLine(4), kConfirm);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(shownIdle(unitView(slot))) << "unit " << slot + 1;
}

TEST_F(Link, APresenceListMarksUnitsStopsTheWatchdogAndIsConfirmed) {
    startStation();
    ASSERT_EQ(readLine(4), kPoll);
    EXPECT_TRUE(frame->isTimerActive(1));
    EXPECT_TRUE(frame->isTimerActive(2));

    deliver(QByteArray::fromHex("FFF001021304051600071F"));
    EXPECT_EQ(readLine(4), kConfirm);
    EXPECT_FALSE(frame->isTimerActive(1));
    EXPECT_FALSE(frame->isTimerActive(2));
    for (int slot : {0, 1, 3, 4})
        EXPECT_TRUE(shownIdle(unitView(slot))) << "unit " << slot + 1;
    for (int slot : {2, 5})
        EXPECT_TRUE(shownAbsent(unitView(slot))) << "unit " << slot + 1;
    EXPECT_TRUE(boxes.isEmpty());

    // A further list is applied and confirmed again; an empty one too.
    deliver(QByteArray::fromHex("FFF003"));
    EXPECT_EQ(readLine(4), kConfirm);
    EXPECT_TRUE(shownIdle(unitView(2)));
    deliver(QByteArray::fromHex("FFF0"));
    EXPECT_EQ(readLine(4), kConfirm);
}

TEST_F(Link, BlocksBeforeTheSixthUnitRegisteredAreDropped) {
    createMainFrame();
    for (int i = 0; i < 5; ++i)
        frame->newUnitWindow();
    ASSERT_EQ(readLine(4), kPoll);
    deliver(QByteArray::fromHex("FFF0131415161718"));
    EXPECT_TRUE(readLine(4, 400).isEmpty()) << "a list before the sixth unit was confirmed";
    EXPECT_TRUE(frame->isTimerActive(2));
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(unitView(slot)->pictureId(), 158);

    frame->newUnitWindow();
    deliver(QByteArray::fromHex("FFF0010203040516"));
    EXPECT_EQ(readLine(4), kConfirm);
    EXPECT_TRUE(shownAbsent(unitView(5)));
}

TEST_F(Link, FramesReachTheUnitTheirNumberNames) {
    startStation();
    ASSERT_EQ(readLine(4), kPoll);
    // Unit 1 status 3, unit 9 (= 3) fault 19, unit 12 (= 6) status 6, then
    // a frame for no unit, skipped by its length, and unit 2 status 2.
    deliver(QByteArray::fromHex("F0E0010103"
                                "F0E0090119"
                                "F0E00C0106"
                                "F0E0800101"
                                "F0E0020102"));
    EXPECT_EQ(unitView(0)->statusText(), QStringLiteral("提升液体"));
    EXPECT_EQ(unitView(2)->statusText(), QStringLiteral("上光路异常"));
    EXPECT_EQ(unitView(2)->statusFlag(), QStringLiteral("异常"));
    EXPECT_EQ(unitView(5)->statusText(), QStringLiteral("计时"));
    EXPECT_EQ(unitView(1)->statusText(), QStringLiteral("调光栅"));
    EXPECT_EQ(unitView(3)->statusText(), QString());

    // A start acknowledgement for unit 8 (= 2); the frame behind it is lost.
    deliver(QByteArray::fromHex("FFFE0208F0E0020108"));
    EXPECT_TRUE(unitView(1)->unit().isRunning());
    EXPECT_EQ(unitView(1)->statusText(), QStringLiteral("调光栅"));

    // A block that does not begin with a header is dropped whole.
    deliver(QByteArray::fromHex("55F0E0010101"));
    EXPECT_EQ(unitView(0)->statusText(), QStringLiteral("提升液体"));
}

// Six units on the line, six windows: New makes no seventh, which would take
// over unit 1's frames and results.
TEST_F(Link, NoSeventhUnitWindow) {
    startStation();
    QAction* newUnit = frame->commandAction(MainWindow::ID_FILE_NEW);
    EXPECT_FALSE(newUnit->isEnabled());
    UnitView* first = unitView(0);
    EXPECT_EQ(frame->newUnitWindow(), nullptr);
    newUnit->trigger();
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->workspace()->subWindowList().size(), 6);
    EXPECT_EQ(unitView(0), first);
    EXPECT_EQ(frame->link().nextSlot(), 0);

    deliver(QByteArray::fromHex("F0E0010102"));
    EXPECT_EQ(first->statusText(), QStringLiteral("调光栅"));
}

TEST_F(Link, UnitsRegisterInCreationOrder) {
    startStation();
    const auto windows = frame->workspace()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 6);
    for (int i = 0; i < 6; ++i) {
        auto* child = qobject_cast<UnitWindow*>(windows[i]);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->windowTitle(), QStringLiteral("测定单元%1").arg(i + 1));
        EXPECT_EQ(child->view(), unitView(i));
        EXPECT_EQ(unitView(i)->unit().record().m_unitIndex, i);
        EXPECT_EQ(unitView(i)->unit().record().m_sampleNo, i);
        EXPECT_FLOAT_EQ(unitView(i)->unit().record().m_sampleWeight, 0.125f);
    }
}

namespace {
// Every report file in the folder with its bytes.
QMap<QString, QByteArray> reportFiles(const QDir& folder) {
    QMap<QString, QByteArray> files;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}
} // namespace

// The station opens its port by a name that, as with a USB adapter pulled and
// plugged in again, first leads nowhere and then to a new device.
TEST_F(Link, AfterAHangUpTheStationReopensTheSameNameAndLinksUpAgain) {
    const QString line = dir.filePath(QStringLiteral("line"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), line));
    qputenv("ZELV_COM1", QFile::encodeName(line));
    startStation();
    ASSERT_EQ(readLine(4), kPoll);
    deliver(QByteArray::fromHex("FFF0010203040506"));
    ASSERT_EQ(readLine(4), kConfirm);

    // Unit 2 is in a run with a warm-up time logged; a report written
    // earlier lies in the folder.
    deliver(QByteArray::fromHex("FFFE0202"));
    const auto warmup = encodeTimeFrame(2, Wire::kTypeWarmupTime, 101.5f);
    deliver(QByteArray(reinterpret_cast<const char*>(warmup.data()), qsizetype(warmup.size())));
    ASSERT_TRUE(unitView(1)->unit().isRunning());
    const QStringList runLog = unitView(1)->logLines();
    ASSERT_EQ(runLog.size(), 1);
    {
        QFile earlier(dir.filePath(QStringLiteral("240105.txt")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("\xb2\xe2\xb6\xa8 earlier report\r\n");
    }
    const auto reportsBefore = reportFiles(QDir(dir.path()));

    pty.hangUp();
    // The name leads nowhere until the device comes back (the number of the
    // pseudo-terminal that went may be handed to another program meanwhile).
    QFile::remove(line);
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("QDV2出错"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("出错：串口连接中断!")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    auto* state = frame->statusBar()->findChild<QLabel*>(QStringLiteral("linkState"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->isVisible());
    EXPECT_EQ(state->text(), QStringLiteral("串口连接中断，正在重新打开…"));
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(shownAbsent(unitView(slot))) << "unit " << slot + 1;
    EXPECT_FALSE(unitView(1)->unit().isRunning());
    EXPECT_FALSE(unitView(1)->unit().isTimerActive(2));
    EXPECT_EQ(unitView(1)->logLines(), runLog + QStringList{QStringLiteral("串口断开，测定停止")});
    EXPECT_EQ(unitView(0)->logLines(), QStringList());
    EXPECT_FALSE(frame->isTimerActive(1));
    EXPECT_FALSE(frame->isTimerActive(2));

    // While the name leads nowhere the station tries again every 2 s,
    // quietly and without spinning. The interval over which the CPU time is
    // measured covers a failed attempt.
    const double cpuBefore = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(2500);
    EXPECT_LT(processCpuMs() - cpuBefore, 0.3 * double(wall.elapsed()));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(frame->isTimerActive(3));

    // The device comes back under the same name: the link starts as at
    // start-up and the presence list brings the units back.
    PtyPair again;
    ASSERT_TRUE(QFile::link(again.slavePath(), line));
    EXPECT_EQ(again.read(4, 5000), kPoll);
    EXPECT_TRUE(frame->isTimerActive(1));
    EXPECT_TRUE(frame->isTimerActive(2));
    EXPECT_FALSE(state->isVisible());
    ASSERT_TRUE(again.write(QByteArray::fromHex("FFF0010203040506")));
    EXPECT_EQ(again.read(4, 3000), kConfirm);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(shownIdle(unitView(slot))) << "unit " << slot + 1;
    EXPECT_FALSE(frame->isTimerActive(1));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(reportFiles(QDir(dir.path())), reportsBefore);
}
