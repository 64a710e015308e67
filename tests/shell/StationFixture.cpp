/*
 * Gives each test a station of its own and plays both the instrument and the operator. SetUp
 * prepares the folders, settings and message box hook but no window, so a test first calls
 * createMainFrame or one of the start functions, which fill `frame`, the member the other helpers
 * work through. From there deliver feeds bytes in at the master side of the line, and startByHand
 * drives the parameters dialog with real key and mouse events.
 */
#include "StationFixture.h"

#include "core/link/SerialChannel.h"
#include "ui/InstanceIdentity.h"
#include "ui/Startup.h"
#include "ui/UnitView.h"
#include "ui/UnitWindow.h"

#include "ui/TestParametersDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUuid>

void StationFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.isValid());
    // Closing the main window must not end the test program's loops.
    QApplication::setQuitOnLastWindowClosed(false);
    previousCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    qputenv("ZELV_COM1", pty.slavePath().toLocal8Bit());
    // Qt applies a path only to QSettings objects created afterwards, so both formats are
    // redirected before StationSettings is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("profile"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("profile"));
    app = std::make_unique<StationSettings>();
    app->setTubeFileFolder(dir.path());
    // The user's data folder (the stations' keys) of the test's own.
    app->setUserDataFolder(dir.filePath(QStringLiteral("data")));
    app->setProfileCompany(QStringLiteral("zelv-test-") +
                           QUuid::createUuid().toString(QUuid::Id128));
    // The probe below searches by this name; a fresh one per test keeps test programs running side
    // by side from finding each other.
    app->setInstanceName(QStringLiteral("zelv-test-") + QUuid::createUuid().toString(QUuid::Id128));
    // Stop stops without asking, but in the tests of the question itself.
    app->setProfileValue(kConfirmStopKey, false);
    app->setOtherCopyProbe(
        [this] { return InstanceIdentity::otherInstanceRunning(app->instanceName()); });
    setMessageBoxHook([this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
        boxes.append({caption, text, icon});
        if (whileBoxOpen)
            whileBoxOpen(boxes.constLast());
    });
}

void StationFixture::TearDown() {
    // The window was built on a reference to the settings, so it goes before them, and while the
    // hook still records its boxes.
    frame.reset();
    setMessageBoxHook({});
    app.reset();
    qunsetenv("ZELV_COM1");
    QDir::setCurrent(previousCurrent);
}

void StationFixture::createMainFrame() {
    app->loadSettings();
    frame = std::make_unique<MainWindow>(*app);
    ASSERT_EQ(frame->onCreate(), 0);
}

void StationFixture::startStation() {
    frame = initInstance(*app);
    ASSERT_TRUE(frame);
}

void StationFixture::startStationWithAllUnits() {
    ASSERT_NO_FATAL_FAILURE(startStation());
    ASSERT_EQ(readLine(4), QByteArray::fromHex("FFF00100"));
    // After FF F0 01 comes one byte per unit, 01 to 06; a 13 in third place would report unit 3
    // absent.
    ASSERT_NO_FATAL_FAILURE(deliver(QByteArray::fromHex("FFF0010203040506")));
    ASSERT_EQ(readLine(4), QByteArray::fromHex("FFFE0400"));
}

void StationFixture::deliver(const QByteArray& block) {
    // Connected before the write so the signal cannot be missed. The wait ends at the first block
    // received, so pass one block per call.
    QSignalSpy spy(frame->getSerialPort(), &SerialChannel::blockReceived);
    ASSERT_TRUE(pty.write(block));
    ASSERT_TRUE(spy.wait(3000)) << "block not received";
    // The dispatcher runs in the same event-loop turn as the spy's slot.
    QCoreApplication::processEvents();
}

UnitView* StationFixture::unitView(int slot) const {
    UnitWindow* window = frame->windowOfSlot(slot);
    return window ? window->view() : nullptr;
}

bool StationFixture::startByHand(UnitView* unit, const QString& tube, const QString& sample,
                                 const QString& blank, const std::function<void()>& beforeOk) {
    // The dialog runs its own loop inside the click; it is answered from there.
    bool accepted = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
        auto* dialog = qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped first, as `beforeOk` may turn the event loop and fire this slot again.
        answer.stop();
        const auto typeInto = [](QWidget* field, const QString& text) {
            // Selecting all makes the typed text replace whatever the field already holds.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, text);
        };
        typeInto(dialog->findChild<QComboBox*>(QStringLiteral("tubeBox"))->lineEdit(), tube);
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("sampleNoEdit")), sample);
        typeInto(dialog->findChild<QLineEdit*>(QStringLiteral("blankTimeEdit")), blank);
        if (beforeOk)
            beforeOk();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
        accepted = !dialog->isVisible();
        // Refused values leave the dialog open; without this the click on the start button would
        // never return.
        if (!accepted)
            dialog->reject();
    });
    answer.start(10);
    QTest::mouseClick(unit->startButton(), Qt::LeftButton);
    return accepted && unit->unit().isRunAsked();
}
