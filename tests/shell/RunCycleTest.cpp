// A unit's test from the click on 开始 to the report, with the test playing
// the instrument on the line.
#include "StationFixture.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"

#include "core/link/Protocol.h"
#include "core/text/Gbk.h"
#include "ui/TestParametersDialog.h"
#include "core/unit/RunLog.h"
#include "ui/UnitView.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {
// Each FF F0 presence frame the tests deliver must be answered with these four bytes, and reading
// them also clears the line for the next check.
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");

// Narrows each int to one byte, so 0xF0 or 0xFF can be written without a cast. Values must lie
// within 0 to 255, as the higher bits are lost.
QByteArray commandBytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}
// A time takes four bytes on the line, in the form encodeTime gives. QByteArray copies them here,
// so the result outlives the local t.
QByteArray timeBytes(float seconds) {
    const auto t = encodeTime(seconds);
    return QByteArray(reinterpret_cast<const char*>(t.data()), 4);
}
// The unit number on the line counts from 1 while unitView counts from 0, so a status for unit 3
// shows up in unitView(2). The same holds for every frame builder here.
QByteArray status(int unit, int status) {
    return commandBytes({0xF0, 0xE0, unit, 0x01, status});
}
// Type 0x04 carries a warm-up time and is logged as 预热, type 0x02 a measured time and is logged as
// 测定. The frame is eight bytes long, four of head and four of time.
QByteArray timeFrame(int unit, int type, float seconds) {
    return commandBytes({0xF0, 0xE0, unit, type}) + timeBytes(seconds);
}
// The count byte is given apart from the times so that a test can send a count that does not match
// them, such as 6 or 0x80 with no times at all.
QByteArray result(int unit, int countByte, std::initializer_list<float> times) {
    QByteArray frame = commandBytes({0xF0, 0xE0, unit, 0x03, countByte});
    for (float t : times)
        frame += timeBytes(t);
    return frame;
}
// Six bytes, which is why tests read it with readLine(6). A sample run is expected to ask for 2
// warm-ups and 3 measurements, a blank run for 2 and 5.
QByteArray startRun(int unit, int warmups, int measures) {
    return commandBytes({0xFF, 0xFE, 0x02, unit, warmups, measures});
}
// Four bytes, read with readLine(4). It is expected after a result as well as after a press of
// Stop.
QByteArray stopRun(int unit) {
    return commandBytes({0xFF, 0xFE, 0x03, unit});
}

// What start() types into the parameter dialog. The defaults make a sample run, whose report pads
// them to tube 007, sample 00000012, 100.00s and 0.1250g. In blank mode only the tube is typed.
struct Entry {
    QString tube = QStringLiteral("7");
    QString sample = QStringLiteral("12");
    QString blank = QStringLiteral("100");
    QString weight = QStringLiteral("0.125");
    bool blankMode = false;
};
} // namespace

// Lets a test act as both operator and instrument. start() works the dialog, deliver() feeds
// frames to the station, and readLine() takes what the station sent, in order. Frames must
// therefore be read in the order they went out, or a later check meets an earlier frame. The file
// helpers then compare what the run left in the working folder.
class RunCycle : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        // A fatal failure inside a helper returns only from that helper. The macro makes SetUp
        // return too, and the test body is then not run against a half-started station.
        ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    }

    // Presses 开始 on the unit and answers the parameter dialog: fills it in
    // and confirms, or cancels.
    void start(UnitView* unit, const Entry& entry, bool confirm = true) {
        // Set by the timer's lambda through a reference. That is sound because the timer is
        // deleted before this function returns.
        bool answered = false;
        auto* poll = new QTimer(unit);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            // Null until a modal dialog is up, and the cast also passes over a modal window of
            // another kind. The timer simply tries again 10 ms later.
            auto* dialog = qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the dialog is touched, so that no further tick can drive it a second
            // time if confirming it runs the event loop.
            poll->stop();
            answered = true;
            if (!confirm) {
                dialog->reject();
                return;
            }
            // The mode is chosen before the fields are filled, and the fields that belong to a
            // sample are then left alone.
            if (entry.blankMode)
                dialog->findChild<QRadioButton*>(QStringLiteral("blankModeButton"))->click();
            dialog->findChild<QComboBox*>(QStringLiteral("tubeBox"))->setEditText(entry.tube);
            if (!entry.blankMode) {
                dialog->findChild<QLineEdit*>(QStringLiteral("sampleNoEdit"))->setText(entry.sample);
                dialog->findChild<QLineEdit*>(QStringLiteral("blankTimeEdit"))->setText(entry.blank);
                dialog->findChild<QLineEdit*>(QStringLiteral("weightEdit"))->setText(entry.weight);
            }
            dialog->onOK();
            if (dialog->isVisible())
                dialog->reject(); // refused: the test fails below
        });
        // The timer must run before the click, because click() does not return until the dialog
        // has gone. The only way to reach the dialog is from its own event loop.
        poll->start(10);
        unit->startButton()->click();
        delete poll;
        // Fails when no dialog came up. The assertion ends only start(), so the calling test goes
        // on to its own checks.
        ASSERT_TRUE(answered);
    }

    // The report block the unit must have appended for its last result.
    static QByteArray expectedFile(const QString& text) {
        // Works on a copy, since replace() changes the string in place. The text given must hold
        // bare \n only, as an existing \r\n would become \r\r\n. Tests compare the whole file with
        // this, so a second block or a stray byte fails too.
        QString crlf = text;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return toGbk(crlf);
    }
    // A file that does not exist reads as empty, so a test can take the "before" state of a report
    // that has yet to be written.
    QByteArray readFile(const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Taken from the unit's own record and not from the clock, so the expected text stays right
    // when the minute turns between the result and the check.
    static QString resultTimeText(const UnitView* unit) {
        return QDateTime::fromSecsSinceEpoch(unit->unit().record().m_resultTime).toString("yyyy-MM-dd HH:mm");
    }
    // The files in the working folder but the results store's own.
    QStringList reportFiles() const {
        QStringList names = QDir(dir.path()).entryList(QDir::Files);
        // SQLite may create and remove side files next to a database at any moment. Leaving out
        // everything with this prefix keeps two listings comparable.
        names.removeIf([](const QString& name) { return name.startsWith(QLatin1String("zelv-results")); });
        return names;
    }
    // The day comes from the result's time, so the name is right even if midnight passes during
    // the test. It changes with each new result and must be asked for again after one.
    static QString dailyName(const UnitView* unit) {
        return QDateTime::fromSecsSinceEpoch(unit->unit().record().m_resultTime).toString("yyMMdd") + ".txt";
    }
};

TEST_F(RunCycle, ASampleRunFromStartToReport) {
    UnitView* unit = unitView(2);
    start(unit, Entry{});
    EXPECT_FALSE(unit->startButton()->isEnabled());
    EXPECT_TRUE(unit->stopButton()->isEnabled());
    // unitView(2) is unit 3 on the line, so the bytes are FF FE 02 03 02 03.
    EXPECT_EQ(readLine(6, 300), startRun(3, 2, 3));
    // Repeated until acknowledged; a status meanwhile does not animate.
    deliver(status(3, 0x03));
    EXPECT_EQ(readLine(6, 1000), startRun(3, 2, 3));
    EXPECT_EQ(readLine(6, 1000), startRun(3, 2, 3));
    EXPECT_EQ(unit->pictureId(), 158);
    EXPECT_EQ(unit->statusText(), QStringLiteral("提升液体"));

    deliver(QByteArray::fromHex("FFFE0203"));
    EXPECT_TRUE(unit->unit().isRunning());
    // The picture is changed by a timer, so the test waits for one of the moving pictures and not
    // for a certain one.
    EXPECT_TRUE(waitFor([&] { return unit->pictureId() >= 164 && unit->pictureId() <= 168; }));
    // Nothing more is sent once acknowledged (a repeat may have crossed).
    const QByteArray crossed = readLine(6, 300);
    EXPECT_TRUE(crossed.isEmpty() || crossed == startRun(3, 2, 3));
    // Any repeat already on its way was taken by the read before, so this one must find the line
    // quiet.
    EXPECT_TRUE(readLine(6, 700).isEmpty());

    // The second time is sent as -26.0 and must appear as 26.00s in the log and as 26.0 in the
    // store: the sign is dropped.
    deliver(timeFrame(3, 0x04, 25.5f) + timeFrame(3, 0x04, -26.0f));
    deliver(timeFrame(3, 0x02, 137.5f));
    // Status 6 switches the animation from pictures 164 to 168 over to pictures 159 to 163.
    deliver(status(3, 0x06));
    EXPECT_TRUE(waitFor([&] { return unit->pictureId() >= 159 && unit->pictureId() <= 163; }));
    deliver(timeFrame(3, 0x02, 138.0f) + timeFrame(3, 0x02, 138.5f));
    // The result repeats the three times already sent one by one. The log must not list them
    // twice; from here it gains only the average, the viscosity and the checks.
    deliver(result(3, 3, {137.5f, 138.0f, 138.5f}));

    EXPECT_EQ(readLine(4), stopRun(3));
    EXPECT_FALSE(unit->unit().isRunning());
    EXPECT_TRUE(unit->startButton()->isEnabled());
    EXPECT_EQ(unit->pictureId(), 158);
    EXPECT_EQ(unit->logLines(),
              QStringList({"预热   1: 25.50s", "预热   2: 26.00s", "测定   1: 137.50s",
                           "测定   2: 138.00s", "测定   3: 138.50s", "平均时间: 138.00s",
                           "粘度值  : 0.6793", "          (dl/g)",
                           // The checks the run failed, in red after the result:
                           // the flow times scatter ±0.5 s, and this tube's blank
                           // was never measured here.
                           "重复超差 ±0.50s", "空白未在本机测"}));
    const auto* log = unit->findChild<QListWidget*>(QStringLiteral("runLog"));
    ASSERT_TRUE(log);
    // Rows 0 to 7 hold the two warm-ups, three measurements, average, viscosity and unit. Rows 8
    // and 9 are the failed checks, and they alone may be red.
    for (int row = 0; row < log->count(); ++row)
        EXPECT_EQ(log->item(row)->foreground().color() == QColor(0xC0, 0, 0), row >= 8) << row;
    // An exact comparison of floats: even reordering the arithmetic behind the figure can change
    // its last digit and fail here.
    EXPECT_EQ(unit->unit().record().m_result, 0.6792568f);

    // The block opens with a line break and closes with three, which keeps blocks apart when
    // several are appended to one file.
    const QString expected = QStringLiteral("\n   测定时间: %1"
                                            "\n   通道号  : COM1- 3单元"
                                            "\n   粘度管号: 007"
                                            "\n   样品号  : 00000012"
                                            "\n   测试次数: 3"
                                            "\n   空白时间: 100.00s"
                                            "\n   样品重量: 0.1250g"
                                            "\n    1------  137.50s"
                                            "\n    2------  138.00s"
                                            "\n    3------  138.50s"
                                            "\n   平均时间: 138.00s"
                                            "\n   特性粘度: 0.6793(dl/g)\n\n\n")
                                 .arg(resultTimeText(unit));
    EXPECT_EQ(readFile(dailyName(unit)), expectedFile(expected));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("空白.txt"))));
    EXPECT_TRUE(boxes.isEmpty());
    // The tube and its blank time are remembered.
    ASSERT_TRUE(app->tubes.find(QStringLiteral("7")));
    // The tube is looked up as "7", as it was typed, although the report prints 007. Its blank
    // time is the 100 entered in the dialog.
    EXPECT_EQ(app->tubes.find(QStringLiteral("7"))->fBlankTime, 100.0f);

    // The run is in the results store beside the reports, with every flow
    // time it got.
    auto* recorder = frame->findChild<ResultsRecorder*>();
    ASSERT_TRUE(recorder);
    // The store is opened below through a second ResultsStore, so the recorder must first have
    // written the run out. It gets up to 30 seconds.
    ASSERT_TRUE(recorder->flush(30000));
    const QString store = dir.filePath(QStringLiteral("zelv-results.sqlite"));
    ResultsStore results;
    QString error;
    ASSERT_TRUE(results.open(*StoreLocation::parse(store, &error), &error));
    std::vector<RunRecord> runs;
    results.select({}, [&](const RunRecord& r) {
        runs.push_back(r);
        return true;
    }, &error);
    // Has to be an ASSERT, since runs[0] below would be out of range for an empty list.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].unit, 3);
    EXPECT_EQ(runs[0].tube, QStringLiteral("007"));
    EXPECT_EQ(runs[0].sample, QStringLiteral("00000012"));
    // Warm-ups and measurements are kept in separate lists, so the warm-up times take no part in
    // the average of 138.
    EXPECT_EQ(runs[0].warmups, (std::vector<float>{25.5f, 26.0f}));
    EXPECT_EQ(runs[0].times, (std::vector<float>{137.5f, 138.0f, 138.5f}));
    EXPECT_EQ(runs[0].result, 0.6792568f);
    EXPECT_EQ(runs[0].reportFile, dir.filePath(dailyName(unit)));
    EXPECT_EQ(runs[0].reportMinute, resultTimeText(unit));
    // isHidden() asks about the label itself, whereas isVisible() would also be false merely
    // because a parent is not shown.
    EXPECT_TRUE(frame->statusBar()->findChild<QLabel*>(QStringLiteral("resultsWaiting"))->isHidden());
}

TEST_F(RunCycle, ABlankRunWritesTheBlankFileAndShowsOnlyTheAverage) {
    UnitView* unit = unitView(0);
    Entry entry;
    entry.blankMode = true;
    start(unit, entry);
    // Five measurements are asked for, yet the result below brings two. The count in the result is
    // what the average and the report go by.
    EXPECT_EQ(readLine(6, 300), startRun(1, 2, 5));
    deliver(QByteArray::fromHex("FFFE0201"));
    deliver(result(1, 2, {100.25f, 99.75f}));
    EXPECT_EQ(readLine(4), stopRun(1));
    // (100.25 + 99.75) / 2 = 100.00, and both times lie 0.25 from it. No time frames were sent, so
    // the log has no lines for single times, though the report lists both.
    EXPECT_EQ(unit->logLines(), QStringList({"平均时间: 100.00s", "重复超差 ±0.25s"}));
    const QString expected = QStringLiteral("\n   测定时间: %1"
                                            "\n   通道号  : COM1- 1单元"
                                            "\n   粘度管号: 007"
                                            "\n   测试次数: 2"
                                            "\n    1------  100.25s"
                                            "\n    2------   99.75s"
                                            "\n   平均时间: 100.00s\n\n\n")
                                 .arg(resultTimeText(unit));
    EXPECT_EQ(readFile(QStringLiteral("空白.txt")), expectedFile(expected));
    EXPECT_FALSE(QFile::exists(dir.filePath(dailyName(unit))));
    // The run's average is now the tube's blank time, in the tube file at
    // once, and the station knows when it was measured.
    ASSERT_TRUE(app->tubes.find(QStringLiteral("7")));
    // In blank mode the blank time field is not filled in, so this 100 can only come from the
    // run's average.
    EXPECT_EQ(app->tubes.find(QStringLiteral("7"))->fBlankTime, 100.0f);
    QFile tubeFile(app->tubeFilePath());
    ASSERT_TRUE(tubeFile.open(QIODevice::ReadOnly));
    // Read back from the file and not from app->tubes, which would hold the new value even if
    // nothing had been saved. The pointer found next points into this list, so the list must
    // outlive it.
    const TubeList onDisk = TubeList::fromBytes(tubeFile.readAll());
    const TubeRecord* saved = onDisk.find(QStringLiteral("7"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->fBlankTime, 100.0f);
    const std::optional<QDateTime> measured = app->blankMeasured(QStringLiteral("7"));
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->toSecsSinceEpoch(), unit->unit().record().m_resultTime);
}

TEST_F(RunCycle, APvcRunShowsTheFivePvcLines) {
    // Set before start(), so the method is already in force when the dialog opens and the run is
    // asked for.
    app->measureMethod = 4;
    UnitView* unit = unitView(5);
    Entry entry;
    entry.weight = QStringLiteral("0.5");
    start(unit, entry);
    EXPECT_EQ(readLine(6, 300), startRun(6, 2, 3));
    deliver(QByteArray::fromHex("FFFE0206"));
    deliver(result(6, 1, {180.0f}));
    EXPECT_EQ(readLine(4), stopRun(6));
    // 160.00 agrees with (180 / 100 - 1) / 0.005, the 0.5 g taken per 100 mL. A single time has no
    // scatter, so the only check reported is the blank that was not measured here.
    EXPECT_EQ(unit->logLines(), QStringList({"平均时间: 180.00s", " ", "粘数：160.00(mL/g)",
                                             "K值：78.12", "平均聚合度:", "    1634.19",
                                             "空白未在本机测"}));
}

TEST_F(RunCycle, CancelSendsNothingAndKeepsTheLog) {
    UnitView* unit = unitView(1);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(2, 2, 3));
    // Puts one line into the log, so that there is something for the cancelled start to leave
    // untouched.
    deliver(timeFrame(2, 0x04, 20.0f));
    unit->onStop();
    ASSERT_EQ(readLine(4), stopRun(2));
    const QStringList log = unit->logLines();
    start(unit, Entry{}, false);
    // The first StartRun is expected within 300 ms elsewhere; 600 ms of quiet shows that none was
    // sent.
    EXPECT_TRUE(readLine(1, 600).isEmpty());
    EXPECT_EQ(unit->logLines(), log);
    EXPECT_TRUE(unit->startButton()->isEnabled());
}

TEST_F(RunCycle, StopBeforeTheAcknowledgementEndsTheRepeats) {
    UnitView* unit = unitView(3);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(4, 2, 3));
    unit->stopButton()->click();
    EXPECT_EQ(readLine(4), stopRun(4));
    EXPECT_TRUE(readLine(1, 900).isEmpty());
    // Timer 1 is the one that repeats StartRun: it is active while a start waits for its
    // acknowledgement and must be off after Stop.
    EXPECT_FALSE(unit->unit().isTimerActive(1));
    // Stop in Idle sends a StopRun all the same.
    unit->stopButton()->click();
    EXPECT_EQ(readLine(4), stopRun(4));
}

TEST_F(RunCycle, StatusEightThenOneStopsOnlyAnAcknowledgedRun) {
    UnitView* unit = unitView(4);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(5, 2, 3));
    // Starting: 8 then 1 change the labels only.
    deliver(status(5, 0x08) + status(5, 0x01));
    // The same two statuses that end the run further down leave the repeat timer going here,
    // because nothing has been acknowledged yet.
    EXPECT_TRUE(unit->unit().isTimerActive(1));
    EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
    EXPECT_EQ(readLine(6, 1000), startRun(5, 2, 3));

    deliver(QByteArray::fromHex("FFFE0205"));
    // A second acknowledgement changes nothing.
    deliver(QByteArray::fromHex("FFFE0205"));
    EXPECT_TRUE(unit->unit().isRunning());
    deliver(status(5, 0x08));
    // state() is one less than the status byte: 8 gives 7, and 0 gives -1.
    EXPECT_EQ(unit->unit().state(), 7);
    deliver(status(5, 0x01));
    // A repeated StartRun may have crossed the acknowledgement and lie ahead of the StopRun. The
    // bytes are therefore collected, and only their end is compared.
    QByteArray sent;
    EXPECT_TRUE(waitFor([&] {
        sent += readLine(4, 50);
        return sent.endsWith(stopRun(5));
    }));
    EXPECT_FALSE(unit->unit().isRunning());
    EXPECT_TRUE(unit->startButton()->isEnabled());
}

TEST_F(RunCycle, StatusBytesShowTheirTextsAndFaultsInRed) {
    UnitView* unit = unitView(0);
    // The flag and the text are independent: 0x10 is a fault with no text, and 0xFF is normal with
    // none. Each case follows directly on the one before, so a text or colour left standing shows
    // up as a failure.
    struct Case {
        int byte;
        const char* flag;
        const char* text;
        bool red;
    } cases[] = {{0x19, "异常", "上光路异常", true},
                 {0x1F, "异常", "下光路到零", true},
                 {0xFF, "正常", "", false},
                 {0x10, "异常", "", true},
                 {0x04, "正常", "上检测点正常", false},
                 {0x00, "正常", "", false}};
    for (const auto& c : cases) {
        deliver(status(1, c.byte));
        EXPECT_EQ(unit->statusFlag(), QString::fromUtf8(c.flag)) << c.byte;
        EXPECT_EQ(unit->statusText(), QString::fromUtf8(c.text)) << c.byte;
        EXPECT_EQ(unit->flagLabel()->text(), QString::fromUtf8(c.flag)) << c.byte;
        const QColor colour = unit->flagLabel()->palette().color(QPalette::WindowText);
        // Compared as two booleans, so the normal cases also check that red has been taken away
        // again.
        EXPECT_EQ(colour == QColor(255, 0, 0), c.red) << c.byte;
    }
    // Relies on the table ending with status 0, the last byte delivered.
    EXPECT_EQ(unit->unit().state(), -1); // code 0
}

TEST_F(RunCycle, ARejectedResultStopsTheUnitWithoutAResult) {
    // Two counts the unit must refuse. 0x80 is also negative when read as a signed char. The
    // second pass starts a new run on the same unit, which shows that a refused result does not
    // block it.
    for (int countByte : {6, 0x80}) {
        UnitView* unit = unitView(1);
        start(unit, Entry{});
        ASSERT_EQ(readLine(6, 300), startRun(2, 2, 3));
        deliver(QByteArray::fromHex("FFFE0202"));
        // The status behind the rejected frame is not used.
        deliver(result(2, countByte, {}) + QByteArray(24, '\0') + status(2, 0x19));
        // The run is still stopped on the instrument, although its result was thrown away.
        EXPECT_EQ(readLine(4), stopRun(2));
        EXPECT_FALSE(unit->unit().isRunning());
        EXPECT_TRUE(unit->logLines().isEmpty());
        EXPECT_EQ(unit->unit().record().m_timeCount, 0);
        // Status 0x19 would have set this flag to 异常, so any other value shows that the bytes
        // behind the refused frame were dropped.
        EXPECT_NE(unit->statusFlag(), QStringLiteral("异常"));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.txt"}).isEmpty());
}

TEST_F(RunCycle, FramesBehindAValidResultAreStillHandled) {
    UnitView* unit = unitView(1);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(2, 2, 3));
    deliver(QByteArray::fromHex("FFFE0202"));
    // All three frames arrive in one block. The result's count of 2 gives its length, 5 + 2 x 4 =
    // 13 bytes, and the next frame must be found right behind it. The last status is for unit 4,
    // hence unitView(3).
    deliver(result(2, 2, {138.0f, 138.0f}) + status(2, 0x01) + status(4, 0x1A));
    EXPECT_EQ(readLine(4), stopRun(2));
    EXPECT_EQ(unit->unit().record().m_timeCount, 2);
    EXPECT_EQ(unit->statusText(), QStringLiteral("就绪"));
    EXPECT_EQ(unitView(3)->statusText(), QStringLiteral("下光路异常"));
}

TEST_F(RunCycle, AUnitReportedPresentAgainIsUsableAgain) {
    UnitView* idle = unitView(0);
    UnitView* running = unitView(1);
    start(running, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(2, 2, 3));
    deliver(QByteArray::fromHex("FFFE0202"));

    // Six bytes follow FF F0, one per unit. 0x11 and 0x12 are units 1 and 2 with 0x10 added, which
    // disables them; the plain 01 and 02 sent further down enable them again.
    deliver(QByteArray::fromHex("FFF0111203040506"));
    ASSERT_EQ(readLine(4), kConfirm);
    EXPECT_FALSE(idle->startButton()->isEnabled());
    EXPECT_FALSE(running->stopButton()->isEnabled());

    deliver(QByteArray::fromHex("FFF0010203040506"));
    ASSERT_EQ(readLine(4), kConfirm);
    EXPECT_TRUE(idle->startButton()->isEnabled());
    EXPECT_TRUE(idle->stopButton()->isEnabled());
    EXPECT_EQ(idle->pictureId(), 158);
    // A running unit gets its Stop back, not its Start.
    EXPECT_FALSE(running->startButton()->isEnabled());
    EXPECT_TRUE(running->stopButton()->isEnabled());
}

TEST_F(RunCycle, EndingTheProgramWhileTheDialogIsOpenEndsTheDialogFirst) {
    UnitView* unit = unitView(2);
    bool closed = false;
    QTimer poll;
    // The timer fires inside the dialog's event loop, so the frame is asked to close while the
    // click on 开始 is still waiting for the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget()))
            return;
        // Stopped first, so that close() is not called again if closing runs the event loop.
        poll.stop();
        closed = frame->close();
    });
    poll.start(10);
    unit->startButton()->click(); // returns once the dialog has gone
    EXPECT_TRUE(closed);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(unit->startButton()->isEnabled());
    EXPECT_TRUE(readLine(1, 500).isEmpty()) << "a run was started while closing";
    // Blocks that still arrive reach no unit.
    deliver(status(3, 0x19));
    EXPECT_EQ(unit->statusText(), QString());
}

// A run is asked for from the dialog's OK until it stops, acknowledged or not:
// the result is taken in both cases.
TEST_F(RunCycle, AResultIsTakenFromTheStartOnWhetherAcknowledgedOrNot) {
    for (bool acknowledged : {true, false}) {
        SCOPED_TRACE(acknowledged);
        UnitView* unit = unitView(2);
        EXPECT_FALSE(unit->unit().isRunAsked());
        start(unit, Entry{});
        EXPECT_TRUE(unit->unit().isRunAsked());
        ASSERT_EQ(readLine(6, 300), startRun(3, 2, 3));
        if (acknowledged)
            deliver(QByteArray::fromHex("FFFE0203"));
        // The name is worked out again after the result, since it follows the result's time. A
        // file not yet there counts as size 0, so the check for growth also holds for the first
        // report.
        const QByteArray before = readFile(dailyName(unit));
        deliver(result(3, 1, {140.0f}));
        // Without an acknowledgement StartRun is still being repeated, so repeats may come before
        // the StopRun.
        QByteArray sent;
        EXPECT_TRUE(waitFor([&] {
            sent += readLine(4, 50);
            return sent.endsWith(stopRun(3));
        }));
        EXPECT_FALSE(unit->unit().isRunAsked());
        EXPECT_EQ(unit->unit().record().m_timeCount, 1);
        EXPECT_EQ(unit->logLines().first(), QStringLiteral("平均时间: 140.00s"));
        EXPECT_GT(readFile(dailyName(unit)).size(), before.size());
    }
}

// An instrument that runs a test by itself, before any start or after the
// unit's run has ended: the unit shows the times it was sent and that it
// asked for no run, and nothing reaches its figures or the report files.
TEST_F(RunCycle, AResultNobodyAskedForWritesNoReportAndChangesNoFigures) {
    // One unit has had no run and the other has finished one, so both "nothing yet" and "figures
    // to protect" are covered.
    UnitView* fresh = unitView(0);
    UnitView* done = unitView(1);
    start(done, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(2, 2, 3));
    deliver(QByteArray::fromHex("FFFE0202"));
    deliver(result(2, 2, {138.0f, 139.0f}));
    ASSERT_EQ(readLine(4), stopRun(2));
    const QStringList doneLog = done->logLines();
    const QString daily = dailyName(done);
    const QByteArray report = readFile(daily);
    ASSERT_FALSE(report.isEmpty());
    // Meant as a snapshot: a reference would follow the unit's record and make the comparisons
    // below pass whatever happened.
    const UnitRecord figures = done->unit().record();
    const QStringList files = reportFiles();

    // The acknowledgement sets the unit animating, as any stray one does, but
    // it asks for no run.
    struct Case {
        const char* name;
        UnitView* unit;
        QByteArray frames;
        QStringList added;
    } cases[] = {
        {"an acknowledgement nobody asked for", fresh, QByteArray::fromHex("FFFE0201"), {}},
        {"then a result",
         fresh,
         result(1, 3, {137.5f, -138.0f, 138.25f}),
         {"结果   1: 137.50s", "结果   2: 138.00s", "结果   3: 138.25s", "未请求测定，不记录"}},
        {"a result after the run ended",
         done,
         result(2, 1, {141.0f}) + status(2, 0x08),
         {"结果   1: 141.00s", "未请求测定，不记录"}},
        {"a result the unit cannot read", done, result(2, 6, {}), {"未请求测定，不记录"}},
    };
    // The cases run in order on the same two units and their logs keep growing. Each case is
    // compared with the log as it stood just before, so exactly the listed lines may be added.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = c.unit->logLines();
        deliver(c.frames);
        EXPECT_EQ(c.unit->logLines(), before + c.added);
        EXPECT_FALSE(c.unit->unit().isRunAsked());
        EXPECT_TRUE(c.unit->startButton()->isEnabled());
        // Nothing goes out: there is no run to stop.
        EXPECT_TRUE(readLine(1, 300).isEmpty());
    }
    EXPECT_EQ(done->logLines().mid(0, doneLog.size()), doneLog);
    // 7 stands for status 8, which came behind the unasked result in the third case. The
    // unreadable result after it left the state alone.
    EXPECT_EQ(done->unit().state(), 7); // the status behind the result was taken
    EXPECT_EQ(fresh->unit().record().m_timeCount, 0);
    EXPECT_EQ(fresh->unit().record().m_resultTime, 0);
    EXPECT_EQ(fresh->unit().record().m_avgTime, 0.0f);
    EXPECT_EQ(done->unit().record().m_resultTime, figures.m_resultTime);
    EXPECT_EQ(done->unit().record().m_timeCount, figures.m_timeCount);
    EXPECT_EQ(done->unit().record().m_avgTime, figures.m_avgTime);
    EXPECT_EQ(done->unit().record().m_result, figures.m_result);
    EXPECT_EQ(readFile(daily), report);
    EXPECT_EQ(reportFiles(), files);
    EXPECT_TRUE(boxes.isEmpty());

    // The next run asked for takes its result as usual.
    start(fresh, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(1, 2, 3));
    deliver(result(1, 1, {150.0f}));
    EXPECT_EQ(fresh->unit().record().m_timeCount, 1);
    // The average is the first line, so the new start has cleared the lines left by the unasked
    // result.
    EXPECT_EQ(fresh->logLines().first(), QStringLiteral("平均时间: 150.00s"));
}

// A run that hears nothing says so once per silence and goes on; anything
// the instrument sends for the unit begins a new silence. After Stop nothing
// more is said.
TEST_F(RunCycle, ARunThatHearsNothingSaysSoOnceAndGoesOn) {
    // A short limit keeps the test quick. It is set before the start, so it applies from the
    // beginning of the run.
    const int limitMs = 400;
    UnitView* unit = unitView(3);
    unit->unit().setSilenceLimit(limitMs);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(4, 2, 3));
    deliver(QByteArray::fromHex("FFFE0204"));
    // These two readings enclose the moment the time frame is taken in. The log line shows whole
    // seconds, so the lower bound is cut to the second as well: a frame heard at 20.7 s is logged
    // as 20 s.
    const QTime before = QTime::currentTime();
    deliver(timeFrame(4, 0x04, 30.0f));
    const QTime after = QTime::currentTime();
    // Counts by a fixed part of the text, since the time in front differs from line to line.
    const auto silenceLines = [unit] {
        return int(unit->logLines().filter(QStringLiteral("起未收到数据")).size());
    };
    ASSERT_TRUE(waitFor([&] { return silenceLines() == 1; }, 5000));
    const QString line = unit->logLines().last();
    // The line begins with the time as HH:mm:ss, eight characters. The whole line is then rebuilt
    // from it and compared.
    const QTime since = QTime::fromString(line.left(8), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(since.isValid()) << line.toStdString();
    EXPECT_EQ(line, silenceLine(since));
    // The time it last heard from the instrument: the time frame.
    EXPECT_GE(since, QTime(before.hour(), before.minute(), before.second()));
    EXPECT_LE(since, after);
    EXPECT_EQ(unit->logLines().first(), QStringLiteral("预热   1: 30.00s"));

    // Once, not again and again; the run is still on.
    EXPECT_FALSE(waitFor([&] { return silenceLines() > 1; }, 3 * limitMs));
    // Reporting the silence must not end the run: it is still asked for, still running, and 开始
    // stays disabled.
    EXPECT_TRUE(unit->unit().isRunAsked());
    EXPECT_TRUE(unit->unit().isRunning());
    EXPECT_FALSE(unit->startButton()->isEnabled());

    // Heard again, then silent again: a second line.
    deliver(status(4, 0x04));
    EXPECT_TRUE(waitFor([&] { return silenceLines() == 2; }, 5000));

    QTest::mouseClick(unit->stopButton(), Qt::LeftButton);
    EXPECT_EQ(readLine(4), stopRun(4));
    EXPECT_FALSE(unit->unit().isRunAsked());
    // A unit that asked for no run has nothing to wait for.
    EXPECT_FALSE(waitFor([&] { return silenceLines() > 2; }, 3 * limitMs));
}

// Before the acknowledgement the silence counts from the start: an
// instrument that never answers is reported too, while StartRun goes on
// being repeated.
TEST_F(RunCycle, AStartNeverAnsweredIsReportedAsSilence) {
    UnitView* unit = unitView(4);
    // Nothing at all is delivered to this unit, so the silence can only be counted from the start
    // itself.
    unit->unit().setSilenceLimit(300);
    start(unit, Entry{});
    ASSERT_EQ(readLine(6, 300), startRun(5, 2, 3));
    EXPECT_TRUE(waitFor(
        [&] { return unit->logLines().filter(QStringLiteral("起未收到数据")).size() == 1; }, 5000));
    // The silence line is the only one: a start that gets no answer writes nothing else to the
    // log.
    EXPECT_EQ(unit->logLines().size(), 1);
    EXPECT_EQ(readLine(6, 1000), startRun(5, 2, 3));
    // The silence report must leave the repeat timer alone, so an instrument switched on late can
    // still pick up the start.
    EXPECT_TRUE(unit->unit().isTimerActive(1));
}
