// A whole station on a pseudo-terminal: application settings in a temporary
// folder, the main window with its units, the test playing the instrument on
// the master side of the line, and every message box recorded instead of
// shown.
#pragma once

#include <functional>

#include "Pty.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"
#include "ui/MainWindow.h"
#include "ui/MessageBox.h"
#include "ui/UnitView.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct RecordedBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

class StationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main window and opens the line, without unit windows.
    void createMainFrame();
    // The whole start-up: main window, six units, shown and tiled.
    void startStation();
    // startStation(), then the greeting: the station polls, the instrument
    // reports all six units, the station confirms.
    void startStationWithAllUnits();

    // What the station wrote to the line within the time given.
    QByteArray readLine(int count, int timeoutMs = 3000) { return pty.read(count, timeoutMs); }
    // Sends a block from the instrument and waits until the station has
    // dispatched it.
    void deliver(const QByteArray& block);
    // Waits until the condition holds or the deadline passes.
    template <typename Condition> bool waitFor(Condition condition, int timeoutMs = 3000) {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Starts a sample run on the unit as the operator does: a click on 开始,
    // the tube, sample number and blank time typed into the dialog, a click
    // on 确定. False when the dialog did not come or refused the values.
    // `beforeOk` runs with the dialog filled in, just before 确定 is clicked.
    bool startByHand(UnitView* unit, const QString& tube = QStringLiteral("7"),
                     const QString& sample = QStringLiteral("12"),
                     const QString& blank = QStringLiteral("100"),
                     const std::function<void()>& beforeOk = {});

    // The form of the unit in this slot, and the unit itself.
    UnitView* unitView(int slot) const;
    MeasuringUnit& core(int slot) const { return *frame->unitInSlot(slot); }

    QTemporaryDir dir;
    QString previousCurrent;
    PtyPair pty;
    std::unique_ptr<StationSettings> app;
    std::unique_ptr<MainWindow> frame;
    QList<RecordedBox> boxes;
    // Runs while a box is "open", to stand in for its nested loop.
    std::function<void(const RecordedBox&)> whileBoxOpen;
};
