// Ending the program from outside (a signal, the end of the desktop session)
// while boxes are open, one of them without a parent: in the program's own
// main loop, every loop returns at once, the boxes are closed and no box
// opens after that. A program of its own, as the end cannot be taken back.
#include "StationFixture.h"

#include "core/link/SerialChannel.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

namespace {
const QByteArray kPoll = QByteArray::fromHex("FFF00100");

QList<QMessageBox*> visibleBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            boxes.append(box);
    return boxes;
}
} // namespace

using EndRequest = StationFixture;

TEST_F(EndRequest, EveryLoopReturnsAndNoBoxOpensAfterwards) {
    startStation();
    ASSERT_EQ(readLine(4), kPoll);
    setMessageBoxHook({}); // real boxes from here on

    // A failure of the line's configuration shows its box without a parent;
    // no instrument answers, so at 3 s the watchdog's box opens over it.
    QTimer::singleShot(0, frame.get(), [this] {
        emit frame->getSerialPort()->failureReported(QStringLiteral("WARNING: test failure\n"));
    });
    bool bothOpen = false;
    bool parentless = false;
    QElapsedTimer sinceRequest;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (bothOpen)
            return;
        QStringList captions;
        for (QMessageBox* box : visibleBoxes()) {
            captions.append(box->windowTitle());
            if (box->windowTitle() == QStringLiteral("Application Error"))
                parentless = box->parentWidget() == nullptr;
        }
        if (captions.contains(QStringLiteral("Application Error")) &&
            captions.contains(QStringLiteral("QDV2出错"))) {
            bothOpen = true;
            sinceRequest.start();
            requestEnd();
        }
    });
    watch.start(20);
    // Should the loops not return, this ends them all the hard way.
    QTimer hardWay;
    hardWay.setSingleShot(true);
    QObject::connect(&hardWay, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    hardWay.start(10000);

    const int result = QApplication::exec();
    watch.stop();
    hardWay.stop();
    ASSERT_TRUE(bothOpen);
    EXPECT_TRUE(parentless);
    EXPECT_EQ(result, 0);
    EXPECT_LT(sinceRequest.elapsed(), 5000);
    EXPECT_TRUE(endRequested());
    EXPECT_TRUE(visibleBoxes().isEmpty());
    EXPECT_FALSE(frame->isVisible());

    // A box asked for now shows nothing and returns at once.
    bool hadToClose = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            hadToClose = true;
            modal->close();
        }
    });
    closer.start(2000);
    zelvMessageBox(nullptr, QStringLiteral("QDV2出错"), QStringLiteral("出错：通讯失败!"),
                   QMessageBox::Critical);
    EXPECT_FALSE(hadToClose);
}
