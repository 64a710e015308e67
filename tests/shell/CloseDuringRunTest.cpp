// Closing the station while units are in a run: it asks, naming the units;
// on 是 each run is stopped (its StopRun on the line) and recorded as stopped
// before the window goes; on 否 nothing closes and the runs go on. The
// operator closes through 文件 > 退出 and answers with the mouse.
#include "StationFixture.h"
#include "StoredRuns.h"

#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

namespace {

QByteArray stopRun(int unit) {
    return QByteArray::fromHex("FFFE03") + char(unit);
}
} // namespace

class CloseDuringRun : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    }

    // 文件 > 退出 by the keyboard; the question that comes is answered with
    // a click on `answer`. Returns the question's text, empty when none came.
    QString exitAnswering(QMessageBox::StandardButton answer) {
        QString asked;
        QTimer reply;
        QObject::connect(&reply, &QTimer::timeout, &reply, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            reply.stop();
            asked = box->text();
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
        });
        reply.start(10);
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get()))
            return QStringLiteral("(the window is not active)");
        QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
        if (!waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
            return QStringLiteral("(no file menu)");
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_X);
        // The question's loop runs inside the command; it has returned here.
        waitFor([&] { return !reply.isActive(); }, 1000);
        return asked;
    }
};

TEST_F(CloseDuringRun, TheQuestionNamesTheUnitsAndOnlyYesStopsAndRecordsTheRuns) {
    // The units leave the link's table as the window closes: held from here.
    MeasuringUnit& unit1 = core(0);
    MeasuringUnit& unit3 = core(2);
    for (int slot : {0, 2}) {
        ASSERT_TRUE(startByHand(unitView(slot)));
        deliver(QByteArray::fromHex("FFFE02") + char(slot + 1));
    }
    // Whatever crossed the acknowledgements is read away.
    readLine(64, 500);

    // 否: nothing closes, nothing is sent, the runs go on.
    const QString asked = exitAnswering(QMessageBox::No);
    EXPECT_TRUE(asked.contains(QStringLiteral("单元 1、3 正在测定"))) << asked.toStdString();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(readLine(1, 500).isEmpty());
    EXPECT_TRUE(unit1.isRunAsked());
    EXPECT_TRUE(unit3.isRunAsked());

    // 是: both runs stop, in unit order, before the window goes.
    EXPECT_FALSE(exitAnswering(QMessageBox::Yes).isEmpty());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(readLine(8), stopRun(1) + stopRun(3));
    EXPECT_FALSE(unit1.isRunAsked());
    EXPECT_FALSE(unit3.isRunAsked());

    auto* recorder = frame->findChild<ResultsRecorder*>();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->flush(30000));
    const std::vector<RunRecord> runs =
        storedRuns(dir.filePath(QStringLiteral("zelv-results.sqlite")));
    ASSERT_EQ(runs.size(), 2u);
    std::vector<int> units;
    for (const RunRecord& run : runs) {
        EXPECT_EQ(run.endReason, RunRecord::kEndStopped);
        units.push_back(run.unit);
    }
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (std::vector<int>{1, 3}));
}

// With no run under way the station closes at once, as it always did.
TEST_F(CloseDuringRun, WithoutARunNothingIsAsked) {
    EXPECT_EQ(exitAnswering(QMessageBox::No), QString());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(readLine(1, 300).isEmpty());
}
