/*
 * Decides at start whether anyone must sign in, then keeps the current account, the idle timer and
 * the lock in step. startUp asks the store and, if accounts are in use, runs the sign-in box
 * before it installs the application-wide event filter and starts the timer. Input restarts the
 * timer; when it runs out, lock puts up a box whose result handler unlocks the station. Switching
 * and unlocking both end in signedIn, which replaces the account and announces it. While m_inUse
 * is false, locking, switching and refusals do nothing.
 */
#include "ui/OperatorSession.h"

#include "core/accounts/Accounts.h"
#include "core/accounts/SignInChecker.h"
#include "core/settings/StationSettings.h"
#include "ui/SignInDialog.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>

namespace {
// A QTimer counts in int milliseconds: a longer idle time is this long.
constexpr int kLongestIdleLockMinutes = 35000;

QString roleName(Role role) {
    switch (role) {
    case Role::Operator:
        return OperatorSession::tr("操作员");
    case Role::Reviewer:
        return OperatorSession::tr("审核员");
    case Role::Admin:
        return OperatorSession::tr("管理员");
    }
    return {};
}

// Mouse movement alone counts as presence. Key releases and timer or paint events do not, so the
// station's own activity cannot hold off the lock.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    default:
        return false;
    }
}
} // namespace

// "15" with spaces around it gives 15, "0" stays 0, while "abc", "-5" or a number too large for an
// int gives 10. 50000 is cut to 35000, which is 2,100,000,000 ms and still below the int limit of
// 2,147,483,647.
int idleLockMinutes(const StationSettings& settings) {
    bool number = false;
    const int minutes =
        settings.profileValue(OperatorSession::kIdleLockKey).toString().trimmed().toInt(&number);
    if (!number || minutes < 0)
        return OperatorSession::kDefaultIdleLockMinutes;
    return std::min(minutes, kLongestIdleLockMinutes);
}

OperatorSession::OperatorSession(const QString& storeUrl, const StationSettings& settings,
                                 QWidget* window)
    : QObject(window), m_window(window),
      m_checker(new SignInChecker(storeUrl, SignInPolicy::fromProfile(settings), this)),
      m_idleInterval(std::chrono::minutes(idleLockMinutes(settings))) {
    // Single shot, so each lock needs a fresh start of the timer; nothing runs until
    // restartIdleTimer is called.
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &OperatorSession::lock);
}

// The application object may already be gone when the session is destroyed, hence the test.
OperatorSession::~OperatorSession() {
    if (qApp)
        qApp->removeEventFilter(this);
}

// There are three outcomes: a value when the store answered, none with an error text when it could
// not be reached, and none with an empty error when the loop ended without an answer. startUp
// relies on the error being non-empty in the second case, so a missing reason is replaced by a
// general text.
std::optional<bool> OperatorSession::askInUse(QString* error) {
    // The station is not shown yet: a loop of its own keeps the line going
    // while the store answers.
    QEventLoop loop;
    std::optional<bool> inUse;
    bool answered = false;
    const int request = m_checker->checkInUse();
    // The loop is the connection's context: when it goes out of scope the connection goes too, and
    // the lambda can no longer touch the local variables it captured by reference.
    connect(m_checker, &SignInChecker::inUseChecked, &loop,
            [&](int id, bool reached, bool used, const QString& why) {
                // Answers to other requests on the same checker are ignored.
                if (id != request)
                    return;
                answered = true;
                if (reached)
                    inUse = used;
                else
                    *error = why.isEmpty() ? tr("未知错误") : why;
                loop.quit();
            });
    loop.exec();
    // A loop left without an answer: the program is ending.
    if (!answered)
        *error = QString();
    return inUse;
}

bool OperatorSession::askRetry(const QString& error) {
    QMessageBox box(QMessageBox::Critical, tr("结果库"),
                    tr("无法连接结果库 %1：\n%2\n\n无法确认本机是否需要操作员登录，"
                       "操作站暂不能使用。请检查网络和结果库后按“重试”，或按“退出”。")
                        .arg(m_checker->storeText(), error),
                    QMessageBox::NoButton, nullptr);
    box.setObjectName(QStringLiteral("storeUnreachableBox"));
    if (m_window)
        box.setWindowIcon(m_window->windowIcon());
    QPushButton* retry = box.addButton(tr("重试"), QMessageBox::AcceptRole);
    retry->setObjectName(QStringLiteral("retryButton"));
    QPushButton* quit = box.addButton(tr("退出"), QMessageBox::RejectRole);
    quit->setObjectName(QStringLiteral("quitButton"));
    box.setDefaultButton(retry);
    box.setEscapeButton(quit);
    box.exec();
    // Compares the button itself, so Escape or closing the box counts as quitting.
    return box.clickedButton() == retry;
}

bool OperatorSession::startUp() {
    for (;;) {
        QString error;
        const std::optional<bool> inUse = askInUse(&error);
        if (!inUse) {
            // An empty error means the program is ending, so no retry box is shown.
            if (error.isEmpty() || !askRetry(error))
                return false;
            continue;
        }
        m_inUse = *inUse;
        // Without accounts neither the filter nor the timer is set up, so the station cannot lock.
        if (!m_inUse)
            return true;
        // The station's window is not shown yet: the box stands alone, with
        // the station's icon.
        SignInDialog box(*m_checker, SignInDialog::Mode::StartUp, nullptr);
        if (m_window)
            box.setWindowIcon(m_window->windowIcon());
        if (box.exec() != QDialog::Accepted)
            return false;
        signedIn(box.account());
        qApp->installEventFilter(this);
        restartIdleTimer();
        return true;
    }
}

// An empty text means allowed. The disabled account is named before the roles, since another role
// would not help it. If Reviewer and Admin allow the action, the text reads 需要审核员或管理员角色.
QString OperatorSession::refusal(Action action) const {
    if (!m_inUse)
        return {};
    if (!m_current)
        return tr("请先登录");
    if (Accounts::allows(*m_current, action))
        return {};
    if (m_current->disabled)
        return tr("账户已停用");
    QStringList names;
    for (Role role : {Role::Operator, Role::Reviewer, Role::Admin})
        if (rolesAllowing(action).testFlag(role))
            names << roleName(role);
    return tr("需要%1角色").arg(names.join(tr("或")));
}

QString OperatorSession::operatorText() const {
    if (!m_inUse || !m_current)
        return {};
    return (m_locked ? tr("操作员：%1 (%2)（已锁定）") : tr("操作员：%1 (%2)"))
        .arg(m_current->fullName, m_current->userName);
}

QString OperatorSession::operatorName() const {
    return m_inUse && m_current ? m_current->userName : QString();
}

void OperatorSession::signedIn(const Account& account) {
    m_current = account;
    emit operatorChanged();
}

// The box runs a nested loop in which the idle timer can still fire. m_switchBox lets lock find
// this box, and also stops a second switch from opening over the first.
void OperatorSession::switchOperator() {
    if (!m_inUse || m_locked || m_switchBox)
        return;
    SignInDialog box(*m_checker, SignInDialog::Mode::Switch, m_window);
    m_switchBox = &box;
    const bool accepted = box.exec() == QDialog::Accepted;
    m_switchBox = nullptr;
    // If the lock came while the box was open, its result is dropped: only the lock's own box may
    // then change the account.
    if (accepted && !m_locked)
        signedIn(box.account());
    restartIdleTimer();
}

void OperatorSession::setIdleInterval(std::chrono::milliseconds interval) {
    m_idleInterval = interval;
    restartIdleTimer();
}

// The one place that decides whether the timer runs. It must be called after m_inUse, m_locked or
// the interval changes, and an interval of zero or less stops it.
void OperatorSession::restartIdleTimer() {
    if (!m_inUse || m_locked || m_idleInterval.count() <= 0) {
        m_idle.stop();
        return;
    }
    m_idle.start(m_idleInterval);
}

// Rejecting the switch's box only asks its loop to end. switchOperator resumes after this method
// has returned, and by then m_locked is set.
void OperatorSession::lock() {
    if (!m_inUse || m_locked)
        return;
    m_idle.stop();
    // An open menu would stand over the lock and take the keys.
    for (int guard = 0; guard < 8 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    // The switch's box gives way: the station is handed over from the lock.
    if (m_switchBox)
        m_switchBox->reject();
    m_locked = true;
    auto* box = new SignInDialog(*m_checker, SignInDialog::Mode::Locked, m_window);
    box->setWindowModality(Qt::ApplicationModal);
    if (m_current)
        box->setUserName(m_current->userName);
    m_lockBox = box;
    connect(box, &QDialog::finished, this, [this, box](int result) {
        // Deleted later because the box is still emitting the signal being handled.
        box->deleteLater();
        if (result != QDialog::Accepted)
            return; // the program is ending
        // The order matters: the user names are compared before signedIn overwrites m_current, and
        // the flag is cleared before restartIdleTimer, which would otherwise stop the timer.
        m_locked = false;
        // A dialog the one before left open is not handed to another person
        // (a notice box is).
        if (!m_current || m_current->userName != box->account().userName)
            closeDialogsLeftOpen(box);
        signedIn(box->account());
        emit lockedChanged(false);
        restartIdleTimer();
    });
    emit lockedChanged(true);
    // Shown, not executed: no loop of its own, so nothing waits behind it.
    box->show();
    box->raise();
    box->activateWindow();
}

void OperatorSession::closeDialogsLeftOpen(QDialog* except) {
    // Looks at every top-level window of the application, so dialogs without a parent are found
    // too. The lock's box is left out because its result is still being handled.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog != except && dialog->isVisible() &&
            !qobject_cast<QMessageBox*>(dialog))
            dialog->reject();
    }
}

SignInDialog* OperatorSession::signInBox() const {
    return m_lockBox ? m_lockBox.data() : m_switchBox.data();
}

// Only watches: the event goes on to its receiver unchanged. The isActive test keeps input from
// starting a timer that was switched off.
bool OperatorSession::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type()) && !m_locked && m_idle.isActive())
        m_idle.start(m_idleInterval);
    return QObject::eventFilter(watched, event);
}
