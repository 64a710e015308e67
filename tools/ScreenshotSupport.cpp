/*
 * Keeps the event loop turning for a set time, and starts a unit's test by letting a timer fill in
 * and accept the modal parameter dialog that the click brings up.
 */
#include "ScreenshotSupport.h"

#include "ui/TestParametersDialog.h"
#include "ui/UnitView.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

void pause(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void startUnit(UnitView* unit, const QString& tube, const QString& blank) {
    auto* answer = new QTimer(unit);
    QObject::connect(answer, &QTimer::timeout, answer, [answer, tube, blank] {
        auto* dialog = qobject_cast<TestParametersDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer->stop();
        dialog->findChild<QComboBox*>(QStringLiteral("tubeBox"))->setEditText(tube);
        dialog->findChild<QLineEdit*>(QStringLiteral("blankTimeEdit"))->setText(blank);
        dialog->onOK();
    });
    // Started before the click, because the dialog is answered from the events served while
    // click() has not yet returned.
    answer->start(10);
    unit->startButton()->click();
    delete answer;
}
