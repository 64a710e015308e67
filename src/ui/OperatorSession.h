// Who works at the station. A results store without accounts is used as it
// always was: nobody signs in, every command is there, and the runs carry the
// computer's login name. From the store's first account on, the station
// starts with the sign-in box; the status bar names the person signed in,
// 文件 > 切换操作员 hands the station to another, the commands that person's
// roles do not allow are disabled (the reason in their tooltip), and each run
// carries the user name of whoever started it.
//
// Idle lock. After the profile's Security/IdleLockMinutes (10; 0: never)
// without a key or mouse input in any of the station's windows, the station
// locks behind the sign-in box. The box is modal but runs no loop of its own:
// the units, the line and the recorder go on as before, and results keep
// being recorded. The same person, or another, signs in to go on; another
// person is then the one signed in, and the dialogs the one before left open
// are closed as their Cancel would (the notices stay).
#pragma once

#include "core/accounts/Account.h"
#include "core/accounts/Roles.h"
#include "core/accounts/SignInPolicy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class SignInChecker;
class QDialog;
class SignInDialog;
class StationSettings;
class QWidget;

class OperatorSession : public QObject {
    Q_OBJECT
public:
    static inline const QString kIdleLockKey = QStringLiteral("Security/IdleLockMinutes");
    static constexpr int kDefaultIdleLockMinutes = 10;

    // `window`: the station's main window, over which the boxes open.
    OperatorSession(const QString& storeUrl, const StationSettings& settings, QWidget* window);
    ~OperatorSession() override;

    // Asks the store whether anyone must sign in, and if so has someone sign
    // in. A store that cannot be reached is said, with 重试 and 退出. False
    // when the operator quit (or the program is ending).
    bool startUp();

    bool inUse() const { return m_inUse; }
    const std::optional<Account>& current() const { return m_current; }
    // Why the person signed in may not do the action; empty when they may.
    QString refusal(Action action) const;
    // The status bar's text; empty when nobody signs in.
    QString operatorText() const;
    // The name a run started now is recorded under: the account's user
    // name; empty when nobody signs in.
    QString operatorName() const;

    // The sign-in box for another person; 取消 keeps the one signed in.
    void switchOperator();

    // The idle time before the lock (zero: never); the profile's at first.
    void setIdleInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds idleInterval() const { return m_idleInterval; }
    bool isLocked() const { return m_locked; }
    // Locks the station now (the idle time calls it).
    void lock();
    // The open sign-in box: the lock's, or the switch's; nullptr when none.
    SignInDialog* signInBox() const;

signals:
    void operatorChanged();
    void lockedChanged(bool locked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the store has accounts; none when it could not be asked.
    std::optional<bool> askInUse(QString* error);
    bool askRetry(const QString& error);
    void signedIn(const Account& account);
    void restartIdleTimer();
    void closeDialogsLeftOpen(QDialog* except);

    QWidget* m_window;
    SignInChecker* m_checker;
    bool m_inUse = false;
    bool m_locked = false;
    std::optional<Account> m_current;
    std::chrono::milliseconds m_idleInterval;
    QTimer m_idle;
    QPointer<SignInDialog> m_lockBox;
    QPointer<SignInDialog> m_switchBox;
};

// The idle lock's minutes as the profile gives them: a whole number from 0,
// else the default.
int idleLockMinutes(const StationSettings& settings);
