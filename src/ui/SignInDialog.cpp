/*
 * Asks for a user name and password, hands them to a checker that answers later by signal, and
 * closes as accepted only when the answer is a success. One request number ties the steps
 * together: submit stores it, answered compares it, and reject zeroes it, so zero means that no
 * check is awaited. A refusal is put into the operator's words and shown in the box, ready for
 * another try. The mode chosen at construction sets the wording and whether the box can be left
 * without signing in.
 */
#include "ui/SignInDialog.h"

#include "core/accounts/PasswordHash.h"
#include "core/accounts/SignInChecker.h"
#include "core/text/Language.h"
#include "ui/DialogUnits.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {
const QColor kRefusalColour(0xC0, 0x00, 0x00);

QString introText(SignInDialog::Mode mode) {
    switch (mode) {
    case SignInDialog::Mode::StartUp:
        return SignInDialog::tr("请输入用户名和密码登录。");
    case SignInDialog::Mode::Switch:
        return SignInDialog::tr("切换操作员：请新操作员输入用户名和密码。");
    case SignInDialog::Mode::Locked:
        return SignInDialog::tr("操作站长时间无操作，已锁定。正在进行的测定照常进行。\n"
                                "请本人或其他操作员输入用户名和密码解锁。");
    }
    return {};
}
} // namespace

// Works by the outcome first, then by how the English message begins, so a change to those opening
// words in Accounts would send a locked or disabled account to the general answer at the end.
QString signInRefusalText(const Accounts::Result& result) {
    const QString& message = result.message;
    if (result.outcome == Accounts::Outcome::Failed)
        return SignInDialog::tr("结果库暂时无法使用，无法验证登录，请稍后重试。\n（%1）")
            .arg(message);
    if (message.startsWith(QLatin1String("the account is locked"))) {
        // Said only to someone who typed the account's password.
        static const QRegularExpression until(
            QStringLiteral("until (\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}) UTC"));
        const QRegularExpressionMatch match = until.match(message);
        QDateTime end;
        if (match.hasMatch())
            end = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm"));
        if (end.isValid()) {
            // The parsed value carries the right clock digits but counts as local time. Setting
            // the zone keeps the digits and makes them UTC, and only then does toLocalTime shift
            // them: "10:30 UTC" is shown as 18:30 on a station at UTC+8.
            end.setTimeZone(QTimeZone::utc());
            return SignInDialog::tr("密码连续输错次数过多，该账户已锁定至 %1，请到时再登录。")
                .arg(shownDateTime(end.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm")));
        }
        // Reached when the message holds no end time in the expected form, or one that is no real
        // date.
        return SignInDialog::tr("密码连续输错次数过多，该账户已暂时锁定，请稍后再登录。");
    }
    if (message.startsWith(QLatin1String("the account is disabled")))
        return SignInDialog::tr("该账户已停用，请与管理员联系。");
    // Every refusal not recognised above ends here too, so the text gives no hint which of the two
    // was wrong.
    return SignInDialog::tr("用户名或密码错误。");
}

SignInDialog::SignInDialog(SignInChecker& checker, Mode mode, QWidget* parent)
    : QDialog(parent), m_checker(checker), m_mode(mode) {
    setObjectName(QStringLiteral("signInDialog"));
    setWindowTitle(mode == Mode::Locked ? tr("操作站已锁定") : tr("操作员登录"));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (mode != Mode::Locked)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setFont(dialogFont());

    auto* intro = new QLabel(introText(mode), this);
    intro->setObjectName(QStringLiteral("signInIntro"));
    m_userName = new QLineEdit(this);
    m_userName->setObjectName(QStringLiteral("userNameEdit"));
    m_userName->setMaxLength(64);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(int(kMaxPasswordBytes));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("signInMessage"));
    m_message->setWordWrap(true);
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("用户名(&U):"), m_userName);
    form->addRow(tr("密码(&P):"), m_password);

    auto* buttons = new QDialogButtonBox(this);
    m_signIn = buttons->addButton(tr("登录"), QDialogButtonBox::AcceptRole);
    m_signIn->setObjectName(QStringLiteral("signInButton"));
    m_signIn->setDefault(true);
    m_cancel = buttons->addButton(mode == Mode::StartUp ? tr("退出") : tr("取消"),
                                  QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Enter on the sign-in button even while this one has the focus.
    m_cancel->setAutoDefault(false);
    m_cancel->setVisible(mode != Mode::Locked);
    connect(m_signIn, &QPushButton::clicked, this, &SignInDialog::submit);
    connect(m_cancel, &QPushButton::clicked, this, &SignInDialog::reject);
    connect(&m_checker, &SignInChecker::signInChecked, this, &SignInDialog::answered);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // Measured from the box's own font, so this has to come after setFont.
    const DialogUnits du(font());
    setMinimumWidth(du.pixelsX(200));
    m_userName->setFocus();
}

SignInDialog::~SignInDialog() {
    // What was typed does not stay behind in the widget's memory longer
    // than needed.
    m_password->clear();
}

void SignInDialog::setUserName(const QString& userName) {
    m_userName->setText(userName);
    (userName.isEmpty() ? m_userName : m_password)->setFocus();
}

void SignInDialog::reject() {
    // Locked, only signing in opens the station.
    if (m_mode == Mode::Locked)
        return;
    // Forgets a check still under way: its answer, say number 7, no longer matches 0 and answered
    // drops it.
    m_request = 0;
    QDialog::reject();
}

void SignInDialog::submit() {
    if (isChecking())
        return;
    const QString name = m_userName->text().trimmed();
    if (name.isEmpty() || m_password->text().isEmpty()) {
        showMessage(tr("请输入用户名和密码。"), true);
        (name.isEmpty() ? m_userName : m_password)->setFocus();
        return;
    }
    QByteArray password = m_password->text().toUtf8();
    // Cleared as soon as the copy is taken, so after a refusal the field is already empty.
    m_password->clear();
    setChecking(true);
    // The answer must be delivered after this assignment, since answered ignores a number that is
    // not yet in m_request.
    m_request = m_checker.signIn(name, std::move(password));
}

void SignInDialog::answered(int request, const Accounts::Result& result, const Account& account) {
    if (request != m_request)
        return;
    // The fields are enabled again first, because a disabled field cannot take the focus given
    // below.
    setChecking(false);
    m_request = 0;
    if (result.ok()) {
        // Stored before accept, which ends the box and lets the caller read account().
        m_account = account;
        m_message->hide();
        accept();
        return;
    }
    showMessage(signInRefusalText(result), true);
    m_password->setFocus();
}

// The cancel button is left alone, so a slow check can still be abandoned.
void SignInDialog::setChecking(bool checking) {
    m_userName->setEnabled(!checking);
    m_password->setEnabled(!checking);
    m_signIn->setEnabled(!checking);
    if (checking)
        showMessage(tr("正在验证……"), false);
}

void SignInDialog::showMessage(const QString& text, bool refusal) {
    // Starts from the box's own palette each time, so the red of an earlier refusal does not carry
    // over to the progress text.
    QPalette palette = this->palette();
    if (refusal)
        palette.setColor(QPalette::WindowText, kRefusalColour);
    m_message->setPalette(palette);
    m_message->setText(text);
    m_message->show();
}
