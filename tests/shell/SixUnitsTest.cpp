// Six units started one after the other run together against the simulated
// instrument to their results; every report block lands whole in the day's
// file, none lost, none interleaved, and the window keeps handling events.
#include "StationFixture.h"

#include "InstrumentSimulator.h"
#include "core/text/Gbk.h"
#include "ui/TestParametersDialog.h"
#include "ui/UnitView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using SixUnits = StationFixture;

namespace {
// Presses 开始 and confirms the dialog with a tube, blank time and sample.
void startUnit(UnitView* unit, int tube) {
    auto* answer = new QTimer(unit);
    QObject::connect(answer, &QTimer::timeout, answer, [answer, tube] {
        auto* dialog = qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer->stop();
        dialog->findChild<QComboBox*>(QStringLiteral("tubeBox"))
            ->setEditText(QString::number(tube));
        dialog->findChild<QLineEdit*>(QStringLiteral("blankTimeEdit"))->setText(QStringLiteral("100"));
        dialog->onOK();
    });
    answer->start(10);
    unit->startButton()->click();
    delete answer;
}
} // namespace

TEST_F(SixUnits, RunTogetherToTheirResults) {
    SimSettings settings;
    settings.m_dSpeed = 100;
    settings.m_seed = 7;
    settings.m_dRatio = {1.38, 1.2, 1.5, 1.1, 1.8, 1.3};
    InstrumentSimulator sim(pty.masterFd(), settings);
    ASSERT_TRUE(sim.start());
    startStation();
    ASSERT_TRUE(waitFor([&] { return !frame->isTimerActive(2); }, 5000)) << "no presence list";

    // How long the event loop goes without turning, while six units run.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    sinceTick.start();
    ticker.start(20);

    for (int slot = 0; slot < 6; ++slot)
        startUnit(unitView(slot), slot + 1);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_FALSE(unitView(slot)->startButton()->isEnabled()) << "unit " << slot + 1;

    const bool finished = waitFor(
        [&] {
            for (int slot = 0; slot < 6; ++slot)
                if (unitView(slot)->unit().record().m_timeCount != 3 || !unitView(slot)->startButton()->isEnabled())
                    return false;
            return true;
        },
        60000);
    ticker.stop();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_LT(longestGap, 1000);

    // One whole block per unit in the day's file (the six results arrive
    // within seconds; allow for a run that crosses midnight).
    QByteArray all;
    QStringList names;
    for (int slot = 0; slot < 6; ++slot) {
        const QString name =
            QDateTime::fromSecsSinceEpoch(unitView(slot)->unit().record().m_resultTime).toString("yyMMdd") + ".txt";
        if (!names.contains(name))
            names.append(name);
    }
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    const QString text = fromGbk(all);
    const QStringList blocks = text.split(QStringLiteral("\r\n\r\n\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(blocks.size(), 6);
    for (int slot = 0; slot < 6; ++slot) {
        const UnitView* unit = unitView(slot);
        const QString channel = QStringLiteral("COM1-%1单元").arg(slot + 1, 2);
        const auto own = std::count_if(blocks.begin(), blocks.end(),
                                       [&](const QString& b) { return b.contains(channel); });
        EXPECT_EQ(own, 1) << "unit " << slot + 1;
        EXPECT_NEAR(unit->unit().record().m_avgTime, 100.0 * settings.m_dRatio[std::size_t(slot)], 1.0);
        // Warm-ups, timed runs and the result's lines, then the failed checks
        // (at least the blank never measured on this station).
        EXPECT_EQ(unit->logLines().size() - unit->unit().alertLines().size(), 2 + 3 + 3)
            << "unit " << slot + 1;
        EXPECT_TRUE(unit->logLines().contains(QStringLiteral("空白未在本机测"))) << "unit " << slot + 1;
    }
    for (const QString& block : blocks) {
        EXPECT_TRUE(block.startsWith(QStringLiteral("\r\n   测定时间: "))) << block.toStdString();
        EXPECT_EQ(block.count(QStringLiteral("测定时间")), 1);
        EXPECT_TRUE(block.contains(QStringLiteral("特性粘度")));
    }
}

// Round after round at a speed where a test takes less time than the six
// acknowledgements need on the line, so that the station repeats its starts
// while the instrument is already testing: each round gives each unit exactly
// one report block, no run lost and none added, and no unit is sent a result
// it did not ask for.
TEST_F(SixUnits, RoundAfterRoundEachRunIsReportedOnce) {
    SimSettings settings;
    settings.m_dSpeed = 2000;
    settings.m_seed = 11;
    InstrumentSimulator sim(pty.masterFd(), settings);
    int startRuns = 0;
    QObject::connect(&sim, &InstrumentSimulator::trace, [&startRuns](const QString& line) {
        startRuns += line.startsWith(QStringLiteral("rx FF FE 02"));
    });
    ASSERT_TRUE(sim.start());
    startStation();
    ASSERT_TRUE(waitFor([&] { return !frame->isTimerActive(2); }, 5000)) << "no presence list";

    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (int slot = 0; slot < 6; ++slot)
            startUnit(unitView(slot), slot + 1);
        ASSERT_TRUE(waitFor(
            [&] {
                for (int slot = 0; slot < 6; ++slot)
                    if (unitView(slot)->unit().isRunAsked())
                        return false;
                return true;
            },
            60000));
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(unitView(slot)->logLines().size() - unitView(slot)->unit().alertLines().size(), 2 + 3 + 3)
                << "unit " << slot + 1;
    }
    // Everything the instrument still had to say has been heard.
    ASSERT_TRUE(waitFor(
        [&] {
            for (int unit = 1; unit <= 6; ++unit)
                if (sim.isUnitBusy(unit))
                    return false;
            return !sim.isSending();
        },
        30000));
    EXPECT_TRUE(waitFor(
        [&] {
            for (int slot = 0; slot < 6; ++slot)
                if (unitView(slot)->statusText() != QStringLiteral("就绪"))
                    return false;
            return true;
        },
        5000));

    QByteArray all;
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        all += file.readAll();
    }
    const QStringList blocks =
        fromGbk(all).split(QStringLiteral("\r\n\r\n\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(blocks.size(), 6 * rounds);
    for (int slot = 0; slot < 6; ++slot) {
        const QString channel = QStringLiteral("COM1-%1单元").arg(slot + 1, 2);
        EXPECT_EQ(std::count_if(blocks.begin(), blocks.end(),
                                [&](const QString& b) { return b.contains(channel); }),
                  rounds)
            << "unit " << slot + 1;
        EXPECT_TRUE(unitView(slot)->logLines().filter(QStringLiteral("未请求测定")).isEmpty());
    }
    EXPECT_TRUE(boxes.isEmpty());
    // The station did repeat its starts.
    EXPECT_GT(startRuns, 6 * rounds);
}
