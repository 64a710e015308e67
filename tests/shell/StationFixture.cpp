#include "StationFixture.h"

#include "core/link/SerialChannel.h"
#include "ui/UnitWindow.h"
#include "ui/InstanceIdentity.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QUuid>

void StationFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(pty.IsValid());
    // Closing the main window must not end the test program's loops.
    QApplication::setQuitOnLastWindowClosed(false);
    previousCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    qputenv("ZELV_COM1", pty.SlavePath().toLocal8Bit());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("profile"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("profile"));
    app = std::make_unique<StationSettings>();
    app->SetTubeFileFolder(dir.path());
    app->SetProfileCompany(QStringLiteral("zelv-test-") +
                           QUuid::createUuid().toString(QUuid::Id128));
    app->SetInstanceName(QStringLiteral("zelv-test-") + QUuid::createUuid().toString(QUuid::Id128));
    app->SetOtherCopyProbe(
        [this] { return InstanceIdentity::OtherInstanceRunning(app->InstanceName()); });
    SetMessageBoxHook([this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
        boxes.append({caption, text, icon});
        if (whileBoxOpen)
            whileBoxOpen(boxes.constLast());
    });
}

void StationFixture::TearDown() {
    frame.reset();
    SetMessageBoxHook({});
    app.reset();
    qunsetenv("ZELV_COM1");
    QDir::setCurrent(previousCurrent);
}

void StationFixture::CreateMainFrame() {
    app->LoadSettings();
    frame = std::make_unique<MainWindow>(*app);
    ASSERT_EQ(frame->OnCreate(), 0);
}

void StationFixture::StartStation() {
    frame = InitInstance(*app);
    ASSERT_TRUE(frame);
}

void StationFixture::Deliver(const QByteArray& block) {
    QSignalSpy spy(frame->GetSerialPort(), &SerialChannel::BlockReceived);
    ASSERT_TRUE(pty.Write(block));
    ASSERT_TRUE(spy.wait(3000)) << "block not received";
    // The dispatcher runs in the same event-loop turn as the spy's slot.
    QCoreApplication::processEvents();
}

UnitView* StationFixture::Unit(int slot) const {
    UnitWindow* window = frame->WindowOfSlot(slot);
    return window ? window->View() : nullptr;
}
