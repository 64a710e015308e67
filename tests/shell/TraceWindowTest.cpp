// The protocol trace in the station: the file named at start-up holds the
// greeting, and the live window under 帮助 shows the blocks as they come,
// holds them while paused, empties on 清除 and saves what it shows.
#include "StationFixture.h"

#include "core/link/ProtocolTrace.h"
#include "ui/Startup.h"
#include "ui/TraceWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");
const QByteArray kConfirm = QByteArray::fromHex("FFFE0400");
const QByteArray kList = QByteArray::fromHex("FFF0010213040506");

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TraceInTheStation : public StationFixture {
protected:
    // Starts the station and answers its poll with units 1 2 4 5 6 present.
    void startAndGreet(const QString& traceFile = {}) {
        frame = initInstance(*app, traceFile);
        ASSERT_TRUE(frame);
        ASSERT_EQ(readLine(4), kPoll);
        deliver(kList);
        ASSERT_EQ(readLine(4), kConfirm);
        // The greeting's lines are announced before any window opens.
        frame->protocolTrace().flush();
        QCoreApplication::processEvents();
    }

    // Opens 帮助 with Alt+H and picks 协议跟踪 by its accelerator.
    TraceWindow* openTraceWindow() {
        frame->activateWindow();
        QTest::keyClick(frame.get(), Qt::Key_H, Qt::AltModifier);
        if (!waitFor([] { return QApplication::activePopupWidget() != nullptr; }))
            return nullptr;
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_T);
        TraceWindow* window = nullptr;
        waitFor([&] {
            window = frame->findChild<TraceWindow*>();
            return window && window->isVisible();
        });
        return window;
    }

    // Sends a block from the instrument and waits until the trace has
    // announced it (shown or held).
    void deliverTraced(const QByteArray& block) {
        int announced = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&frame->protocolTrace(), &ProtocolTrace::lineTraced, frame.get(),
                             [&announced](const QString&) { ++announced; });
        deliver(block);
        EXPECT_TRUE(waitFor([&] { return announced > 0; }));
        QObject::disconnect(counting);
        QCoreApplication::processEvents();
    }
};

// The window reads the blocks in the operator's words.
const QString kStatusLine = QStringLiteral("rx F0 E0 03 01 06 | 单元3 状态 6（计时）");
const QString kTimedLine = QStringLiteral("rx F0 E0 03 02 00 00 0A 43 | 单元3 测定 138.00s");
} // namespace

TEST_F(TraceInTheStation, TheFileGivenAtStartHoldsTheGreetingFromTheFirstPoll) {
    const QString path = dir.filePath(QStringLiteral("station.trace"));
    startAndGreet(path);
    QString content;
    EXPECT_TRUE(waitFor([&] {
        frame->protocolTrace().flush();
        content = QString::fromUtf8(readFile(path));
        return content.contains(QStringLiteral("presence confirmation"));
    }));
    const QStringList lines = content.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << content.toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" tx FF F0 01 00 | presence query")));
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral(" rx FF F0 01 02 13 04 05 06 | presence list: 1 2 4 5 6, unit 3 absent")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" tx FF FE 04 00 | presence confirmation")));
}

TEST_F(TraceInTheStation, AFileThatCannotBeOpenedIsSaidAndTheStationWorksOn) {
    startAndGreet(dir.path()); // a folder
    auto* state = frame->findChild<QLabel*>(QStringLiteral("traceState"));
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->text().contains(QStringLiteral("无法打开协议跟踪文件")));
}

TEST_F(TraceInTheStation, TheWindowShowsBlocksAsTheyComeAndHoldsThemWhilePaused) {
    startAndGreet();
    TraceWindow* window = openTraceWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->lines().isEmpty());

    deliverTraced(QByteArray::fromHex("F0E0030106"));
    ASSERT_EQ(window->lines().size(), 1);
    EXPECT_TRUE(window->lines()[0].endsWith(kStatusLine)) << window->lines()[0].toStdString();

    // Paused: the next block is traced but not shown until 继续.
    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(window->pauseButton()->text(), QStringLiteral("继续"));
    deliverTraced(QByteArray::fromHex("F0E00302") + QByteArray::fromHex("00000A43"));
    EXPECT_EQ(window->lines().size(), 1);
    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    EXPECT_EQ(window->pauseButton()->text(), QStringLiteral("暂停"));
    ASSERT_EQ(window->lines().size(), 2);
    EXPECT_TRUE(window->lines()[1].endsWith(kTimedLine)) << window->lines()[1].toStdString();

    // 清除 empties the display; the next block shows on its own.
    QTest::mouseClick(window->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(window->lines().isEmpty());
    deliverTraced(QByteArray::fromHex("F0E0030106"));
    ASSERT_EQ(window->lines().size(), 1);
    EXPECT_TRUE(window->lines()[0].endsWith(kStatusLine));

    // 清除 while paused drops what was held as well.
    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    deliverTraced(QByteArray::fromHex("F0E0030106"));
    QTest::mouseClick(window->clearButton(), Qt::LeftButton);
    QTest::mouseClick(window->pauseButton(), Qt::LeftButton);
    EXPECT_TRUE(window->lines().isEmpty());
}

TEST_F(TraceInTheStation, SaveWritesTheLinesShownAsUtf8) {
    startAndGreet();
    TraceWindow* window = openTraceWindow();
    ASSERT_TRUE(window);
    deliverTraced(QByteArray::fromHex("F0E0030106"));
    deliverTraced(QByteArray::fromHex("F0E00302") + QByteArray::fromHex("00000A43"));

    // The file dialog is answered by typing the name, as the engineer would.
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    bool answered = false;
    QDeadlineTimer deadline(10000);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return;
        if (deadline.hasExpired()) { // the test fails rather than hangs
            answered = false;
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        if (name->text() != path) {
            // The completer's popup would take the Return for itself.
            name->setCompleter(nullptr);
            name->selectAll();
            QTest::keyClicks(name, path);
        }
        // The dialog takes the name once it has looked at the folder.
        answered = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start(20);
    QTest::mouseClick(window->saveButton(), Qt::LeftButton);
    answer.stop();
    ASSERT_TRUE(answered);
    const QString saved = QString::fromUtf8(readFile(path));
    const QStringList lines = saved.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << saved.toStdString(); // two lines, each ended
    EXPECT_TRUE(lines[0].endsWith(kStatusLine));
    EXPECT_TRUE(lines[1].endsWith(kTimedLine));
    EXPECT_TRUE(lines[2].isEmpty());
}
