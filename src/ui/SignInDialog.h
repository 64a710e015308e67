// The sign-in box: user name, password (not shown as typed), 登录 and, but
// while the station is locked, 退出 (at the start: the program ends) or 取消
// (switching the operator: the one signed in stays). The name and password
// are checked on the checker's thread; meanwhile the box says so and takes
// no second 登录, and the station goes on working. A refusal is said in the
// box, which stays open with the name kept and the password cleared.
//
// While the station is locked the box can only be left by signing in: Escape
// and the close box do nothing (an end of the program closes it all the same).
//
// Object names: userNameEdit, passwordEdit, signInButton, cancelButton,
// signInMessage.
#pragma once

#include "core/accounts/Account.h"
#include "core/accounts/Accounts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class SignInChecker;

class SignInDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { StartUp, Switch, Locked };

    SignInDialog(SignInChecker& checker, Mode mode, QWidget* parent = nullptr);
    ~SignInDialog() override;

    // The name the box opens with (the person signed in, when locked).
    void setUserName(const QString& userName);
    // The account that signed in, once the box is accepted.
    const Account& account() const { return m_account; }
    // True while a name and password are being checked.
    bool isChecking() const { return m_request != 0; }

    void reject() override;

private:
    void submit();
    void answered(int request, const Accounts::Result& result, const Account& account);
    void setChecking(bool checking);
    void showMessage(const QString& text, bool refusal);

    SignInChecker& m_checker;
    Mode m_mode;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_message = nullptr;
    int m_request = 0;
    Account m_account;
};

// Accounts' English refusal in the operator's words. Neither says whether a
// user name exists.
QString signInRefusalText(const Accounts::Result& result);
