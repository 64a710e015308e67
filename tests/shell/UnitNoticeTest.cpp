// What a unit keeps in sight for the operator who was not watching: the
// verdict on its last run and the instrument's last fault until the next
// Start, an idle unit after Stop and after the line came back, a line-lost
// box that goes once the units are back, and a log that shows a whole run in
// the column's width. The test plays the instrument on the line and works the
// windows with real mouse and key events.
#include "StationFixture.h"

#include "core/link/Protocol.h"
#include "core/unit/RunLog.h"
#include "ui/UnitWindow.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");
const QByteArray kAllPresent = QByteArray::fromHex("FFF0010203040506");
const QColor kRed(0xC0, 0x00, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int b : values)
        out.append(char(b));
    return out;
}
QByteArray timeBytes(float seconds) {
    const auto t = encodeTime(seconds);
    return QByteArray(reinterpret_cast<const char*>(t.data()), 4);
}
QByteArray status(int unit, int byte) {
    return bytes({0xF0, 0xE0, unit, 0x01, byte});
}
QByteArray warmup(int unit, float seconds) {
    return bytes({0xF0, 0xE0, unit, 0x04}) + timeBytes(seconds);
}
QByteArray timed(int unit, float seconds) {
    return bytes({0xF0, 0xE0, unit, 0x02}) + timeBytes(seconds);
}
QByteArray result(int unit, std::initializer_list<float> times) {
    QByteArray frame = bytes({0xF0, 0xE0, unit, 0x03, int(times.size())});
    for (float t : times)
        frame += timeBytes(t);
    return frame;
}
QByteArray ack(int unit) {
    return bytes({0xFF, 0xFE, 0x02, unit});
}
QByteArray stopRun(int unit) {
    return bytes({0xFF, 0xFE, 0x03, unit});
}
// A whole run's frames: two warm-ups, three timed runs, the result.
QByteArray wholeRun(int unit, std::initializer_list<float> times) {
    QByteArray frames = warmup(unit, 25.5f) + warmup(unit, 26.0f);
    for (float t : times)
        frames += timed(unit, t);
    return frames + result(unit, times);
}

QColor textColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}
} // namespace

class UnitNotice : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    }

    // Starts a run by hand and lets the instrument acknowledge it.
    // Starts the station anew on `line`, a name for the pseudo-terminal that
    // a test can take away and give to another one: a cable pulled and
    // plugged in again.
    void restartOnLine(const QString& line) {
        frame.reset();
        ASSERT_TRUE(QFile::link(pty.slavePath(), line));
        qputenv("ZELV_COM1", QFile::encodeName(line));
        ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    }

    void startAcknowledged(int slot) {
        ASSERT_TRUE(startByHand(unitView(slot)));
        deliver(ack(slot + 1));
        ASSERT_TRUE(core(slot).isRunning());
        readLine(64, 200); // the StartRuns
    }

    // Sends what the instrument sends and waits until the StopRun is out.
    void deliverUntilStopped(int slot, const QByteArray& frames) {
        deliver(frames);
        QByteArray sent;
        ASSERT_TRUE(waitFor([&] {
            sent += readLine(4, 50);
            return sent.endsWith(stopRun(slot + 1));
        })) << sent.toHex().constData();
    }
};

// The verdict stands from the run's end, through the instrument's later
// statuses and a Stop in idle, until the next Start.
TEST_F(UnitNotice, TheVerdictOnTheLastRunStaysUntilTheNextStart) {
    // Tube 8's blank was measured here an hour ago: a run with close flow
    // times passes every check.
    app->setBlankMeasured(QStringLiteral("8"), QDateTime::currentDateTimeUtc().addSecs(-3600));
    struct Case {
        const char* name;
        QString tube;
        QByteArray frames; // after the acknowledgement; empty: the operator stops
        QString verdict;
        QColor colour;
    } cases[] = {
        {"a result that fails two checks", QStringLiteral("7"),
         wholeRun(2, {137.5f, 138.0f, 138.5f}),
         QStringLiteral("不合格：重复超差 ±0.50s；空白未在本机测"), kRed},
        {"a result that passes", QStringLiteral("8"), wholeRun(2, {137.5f, 137.6f, 137.55f}),
         QStringLiteral("合格"), kGreen},
        {"a run stopped by the operator", QStringLiteral("8"), {}, QStringLiteral("已停止"), {}},
    };
    UnitView* unit = unitView(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startByHand(unit, c.tube));
        EXPECT_EQ(unit->verdictLabel()->text(), QString()) << "the last verdict goes at Start";
        deliver(ack(2));
        readLine(64, 200); // the StartRuns
        deliver(status(2, 0x06));
        if (c.frames.isEmpty()) {
            QTest::mouseClick(unit->stopButton(), Qt::LeftButton);
            EXPECT_EQ(readLine(4), stopRun(2));
        } else {
            deliverUntilStopped(1, c.frames);
        }
        EXPECT_EQ(unit->verdictLabel()->text(), c.verdict);
        if (c.colour.isValid()) {
            EXPECT_EQ(textColour(unit->verdictLabel()), c.colour);
        }
        EXPECT_TRUE(unit->verdictLabel()->isVisible());

        // The instrument ends its test; the operator presses Stop once more.
        deliver(status(2, 0x08) + status(2, 0x01));
        QTest::mouseClick(unit->stopButton(), Qt::LeftButton);
        EXPECT_EQ(readLine(4), stopRun(2));
        EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
        EXPECT_EQ(unit->verdictLabel()->text(), c.verdict);
    }
}

// A fault shows in the labels only until the next status: it is logged with
// its time, in red, once however often it comes back (counted beside the
// labels), and kept beside the labels until the next Start.
TEST_F(UnitNotice, AFaultIsLoggedWithItsTimeAndKeptUntilTheNextStart) {
    UnitView* unit = unitView(3);
    startAcknowledged(3);
    const auto* log = unit->logList();
    const QTime before = QTime::currentTime().addSecs(-1);
    deliver(status(4, 0x19));
    deliver(status(4, 0x19));
    const QTime after = QTime::currentTime().addSecs(1);
    ASSERT_EQ(log->count(), 1);
    const QString line = log->item(0)->text();
    const QTime when = QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(when.isValid()) << line.toStdString();
    EXPECT_EQ(line, faultLine(when, QStringLiteral("上光路异常")));
    EXPECT_TRUE(when >= before && when <= after) << line.toStdString();
    EXPECT_EQ(log->item(0)->foreground().color(), kRed);
    EXPECT_EQ(unit->faultLabel()->text(), line);
    EXPECT_EQ(textColour(unit->faultLabel()), kRed);

    // The next status clears the labels, not the fault kept below them.
    deliver(status(4, 0x06));
    EXPECT_EQ(unit->statusFlag(), QStringLiteral("正常"));
    EXPECT_EQ(unit->statusText(), QStringLiteral("计时"));
    EXPECT_EQ(unit->faultLabel()->text(), line);
    EXPECT_TRUE(unit->faultLabel()->isVisible());

    // The same fault in the next cycle is counted, not logged again.
    deliver(status(4, 0x19));
    deliver(status(4, 0x03));
    EXPECT_EQ(log->count(), 1);
    EXPECT_EQ(unit->faultLabel()->text(), line + QStringLiteral("（2次）"));

    // Another fault is another line, and the one kept in sight.
    deliver(status(4, 0x1E));
    ASSERT_EQ(log->count(), 2);
    EXPECT_TRUE(log->item(1)->text().endsWith(QStringLiteral(" 上光路到零")));
    EXPECT_EQ(unit->faultLabel()->text(), log->item(1)->text());

    // The run's end leaves it; the next Start takes it away.
    deliverUntilStopped(3, wholeRun(4, {137.5f, 138.0f, 138.5f}));
    EXPECT_EQ(unit->faultLabel()->text(), log->item(1)->text());
    ASSERT_TRUE(startByHand(unit));
    EXPECT_EQ(unit->faultLabel()->text(), QString());
    EXPECT_EQ(log->count(), 0);
}

// Stop leaves a unit at rest, not in the run's last status.
TEST_F(UnitNotice, AfterStopTheUnitShowsIdle) {
    UnitView* unit = unitView(0);
    startAcknowledged(0);
    deliver(status(1, 0x1B) + status(1, 0x06));
    EXPECT_EQ(unit->statusText(), QStringLiteral("计时"));
    QTest::mouseClick(unit->stopButton(), Qt::LeftButton);
    EXPECT_EQ(readLine(4), stopRun(1));
    EXPECT_EQ(unit->statusFlag(), QStringLiteral("正常"));
    EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
    EXPECT_EQ(unit->pictureId(), 158);
    EXPECT_TRUE(unit->startButton()->isEnabled());
    EXPECT_EQ(unit->verdictLabel()->text(), QStringLiteral("已停止"));
    // The fault met during the run is still in sight.
    EXPECT_TRUE(unit->faultLabel()->text().endsWith(QStringLiteral(" 气泵异常")));
}

// The line goes during a run and comes back under the same name: the box
// that told of it closes once the instrument reports its units again, and
// the unit is at rest, with its run's verdict.
TEST_F(UnitNotice, WhenTheUnitsAreBackTheLineLostBoxClosesAndTheUnitIsIdle) {
    const QString line = dir.filePath(QStringLiteral("line"));
    ASSERT_NO_FATAL_FAILURE(restartOnLine(line));
    UnitView* unit = unitView(1);
    startAcknowledged(1);
    deliver(status(2, 0x06));
    setMessageBoxHook({}); // real boxes from here on

    // While the box's own loop runs, the device comes back and the
    // instrument reports its units.
    std::unique_ptr<PtyPair> again;
    QByteArray poll, confirm;
    bool boxSeen = false;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->text().startsWith(QStringLiteral("出错：串口连接中断!")))
            return;
        script.stop();
        boxSeen = true;
        EXPECT_TRUE(
            frame->statusBar()->findChild<QLabel*>(QStringLiteral("linkState"))->isVisible());
        EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
        again = std::make_unique<PtyPair>();
        ASSERT_TRUE(QFile::link(again->slavePath(), line));
        poll = again->read(4, 5000);
        again->write(kAllPresent);
        confirm = again->read(4, 3000);
    });
    script.start(20);
    // Should the box stay, this ends it so the test can say so.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    bool hadToClose = false;
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            hadToClose = true;
            modal->close();
        }
    });
    giveUp.start(15000);

    pty.hangUp();
    QFile::remove(line);
    EXPECT_TRUE(waitFor([&] { return boxSeen && !QApplication::activeModalWidget(); }, 20000));
    giveUp.stop();
    EXPECT_FALSE(hadToClose) << "the line-lost box stayed after the units were back";
    EXPECT_EQ(poll, kPoll);
    EXPECT_EQ(confirm, kConfirm);
    EXPECT_FALSE(frame->statusBar()->findChild<QLabel*>(QStringLiteral("linkState"))->isVisible());
    EXPECT_EQ(unit->statusFlag(), QStringLiteral("正常"));
    EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
    EXPECT_EQ(unit->pictureId(), 158);
    EXPECT_TRUE(unit->startButton()->isEnabled());
    EXPECT_EQ(unit->verdictLabel()->text(), QStringLiteral("串口断开"));
    EXPECT_EQ(unit->logLines().last(), QStringLiteral("串口断开，测定停止"));
    frame.reset(); // before the device it was opened on goes
}

// Stop during a run asks first, 否 the default: Enter keeps the run, 是 stops
// it. With Security/ConfirmStop off it stops at once.
TEST_F(UnitNotice, StopDuringARunAsksOnceWithNoAsTheDefault) {
    app->setProfileValue(kConfirmStopKey, true); // read at each Stop
    UnitView* unit = unitView(1);
    startAcknowledged(1);
    // Answers the question with a key press or a click, and notes its text.
    const auto stopAnswering = [&](const std::function<void(QMessageBox*)>& answer) {
        QString asked;
        QTimer script;
        QObject::connect(&script, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            script.stop();
            asked = box->text();
            answer(box);
        });
        script.start(10);
        QTest::mouseClick(unit->stopButton(), Qt::LeftButton);
        return asked;
    };
    EXPECT_EQ(stopAnswering([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }),
              QStringLiteral("停止测定单元2的测定？"));
    EXPECT_TRUE(core(1).isRunAsked());
    EXPECT_EQ(readLine(4, 300), QByteArray()); // no StopRun
    stopAnswering([](QMessageBox* box) {
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_FALSE(core(1).isRunAsked());
    EXPECT_EQ(readLine(4), stopRun(2));

    app->setProfileValue(kConfirmStopKey, false);
    startAcknowledged(1);
    QTest::mouseClick(unit->stopButton(), Qt::LeftButton); // nothing asked
    EXPECT_FALSE(core(1).isRunAsked());
    EXPECT_EQ(readLine(4), stopRun(2));
}

// The line goes while the parameter dialog is open. Its OK keeps the
// parameters, says nothing started, and nothing is sent when the line comes
// back: the sample may no longer be in place.
TEST_F(UnitNotice, AStartConfirmedWhileTheLineIsDownIsNeverSent) {
    const QString line = dir.filePath(QStringLiteral("line"));
    ASSERT_NO_FATAL_FAILURE(restartOnLine(line));
    UnitView* unit = unitView(1);
    MeasuringUnit& second = core(1);

    // The cable is pulled with the dialog filled in, before its OK.
    bool pulled = false;
    startByHand(unit, QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("100"), [&] {
        pty.hangUp();
        QFile::remove(line);
        pulled = QTest::qWaitFor([&] { return !second.isPresent(); }, 10000);
    });
    ASSERT_TRUE(pulled);
    EXPECT_FALSE(second.isRunAsked());
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const RecordedBox& box) {
        return box.text.startsWith(QStringLiteral("串口断开或测定单元2不在线，未启动。"));
    }));
    EXPECT_EQ(unit->logLines().last(), QStringLiteral("串口断开或测定单元不在线，未启动"));
    EXPECT_EQ(second.record().m_sampleNo, 12); // kept for the next start

    // The line comes back and the instrument reports its units: the unit is
    // ready, and no start goes out.
    PtyPair again;
    ASSERT_TRUE(QFile::link(again.slavePath(), line));
    EXPECT_EQ(again.read(4, 5000), kPoll);
    again.write(kAllPresent);
    EXPECT_EQ(again.read(4, 3000), kConfirm);
    ASSERT_TRUE(waitFor([&] { return second.isPresent(); }, 5000));
    const Command6 start = encodeStartRun(2, second.record().m_preheatCount,
                                          second.record().m_measureCount);
    const QByteArray after = again.readFor(3 * MeasuringUnit::kStartRepeatMs);
    EXPECT_FALSE(after.contains(QByteArray(reinterpret_cast<const char*>(start.data()),
                                           qsizetype(start.size()))))
        << after.toHex().toStdString();
    EXPECT_FALSE(second.isRunAsked());
    EXPECT_TRUE(unit->startButton()->isEnabled());
    frame.reset(); // before the device it was opened on goes
}

// The log takes the column's width, and at 1366 x 768 a whole sample run with
// its failed checks is in sight: every line whole, none scrolled away.
TEST_F(UnitNotice, TheLogTakesTheColumnAndShowsAWholeRunAt1366By768) {
    struct Run {
        const char* name;
        int method;
        int lines;
    } runs[] = {{"国标1:1, two failed checks and a fault", 1, 11},
                {"聚氯乙烯, two failed checks and a fault", 4, 14}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        app->measureMethod = run.method;
        UnitView* unit = unitView(4);
        ASSERT_TRUE(startByHand(unit));
        deliver(ack(5));
        deliverUntilStopped(4, wholeRun(5, {137.5f, 138.0f, 138.5f}) + status(5, 0x1A));
        QListWidget* log = unit->logList();
        ASSERT_EQ(log->count(), run.lines) << unit->logLines().join(QLatin1Char('|')).toStdString();

        QMap<int, int> logWidths;
        QMap<int, int> columnWidths;
        for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(screen.width());
            frame->showNormal();
            frame->resize(screen);
            frame->arrangeUnits();
            QCoreApplication::processEvents();
            ASSERT_EQ(frame->size(), screen);
            const UnitWindow* column = frame->windowOfSlot(4);
            const int columnWidth = frame->workspace()->viewport()->width() / 6;
            EXPECT_EQ(column->width(), columnWidth);
            // Across the column, but for a narrow margin either side.
            EXPECT_GE(log->width(), unit->width() - 16);
            logWidths[screen.width()] = log->width();
            columnWidths[screen.width()] = columnWidth;
            EXPECT_GE(column->geometry().bottom(), frame->workspace()->viewport()->height() - 1);

            const QRect viewport = log->viewport()->rect();
            const QFontMetrics metrics(log->font());
            EXPECT_FALSE(log->horizontalScrollBar()->isVisible());
            for (int row = 0; row < log->count(); ++row) {
                const QListWidgetItem* item = log->item(row);
                const QRect shown = log->visualItemRect(item);
                EXPECT_TRUE(viewport.contains(shown)) << row << " " << item->text().toStdString();
                EXPECT_LE(metrics.horizontalAdvance(item->text()), shown.width()) << row;
                EXPECT_LE(metrics.horizontalAdvance(item->text()), viewport.width()) << row;
            }
            // The verdict and the fault whole as well.
            const QLabel* verdict = unit->verdictLabel();
            EXPECT_TRUE(verdict->text().startsWith(QStringLiteral("不合格：")));
            EXPECT_LE(verdict->heightForWidth(verdict->width()), verdict->height());
            const QLabel* fault = unit->faultLabel();
            EXPECT_LE(QFontMetrics(fault->font()).horizontalAdvance(fault->text()), fault->width());
            EXPECT_GE(log->geometry().top(), fault->geometry().bottom());
            EXPECT_LE(log->geometry().bottom(), unit->height());
        }
        // The wider screen's wider column goes to the log.
        EXPECT_EQ(logWidths[1920] - logWidths[1366], columnWidths[1920] - columnWidths[1366]);
    }
}
