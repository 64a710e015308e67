/*
 * Asks for a password and an optional or required reason, then has a checker sign a set of runs
 * under one meaning. Submitting validates the fields, hands the request to the checker and keeps
 * its number; the answer comes back by signal and is matched against that number. Success stores
 * the signatures and accepts the dialog, while a refusal is put into the user's language and
 * leaves the dialog open for another try. Zero as the request number means no answer is awaited.
 */
#include "ui/SignDialog.h"

#include "core/accounts/PasswordHash.h"
#include "core/accounts/SignInChecker.h"
#include "reports/ReportTexts.h"
#include "ui/DialogUnits.h"
#include "ui/SignInDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
const QColor kRefusalColour(0xC0, 0x00, 0x00);
} // namespace

QString meaningCommandText(Meaning meaning) {
    switch (meaning) {
    case Meaning::Reviewed:
        return SignDialog::tr("审核");
    case Meaning::Approved:
        return SignDialog::tr("批准");
    case Meaning::Rejected:
        return SignDialog::tr("拒绝");
    }
    return {};
}

// Refusals are recognised by the English wording of the message, so rewording one where it is made
// sends it to the general text at the end. The tests run in order and the first match wins. A
// store failure is handled before them, whatever its message says.
QString signRefusalText(const Accounts::Result& result) {
    const QString& message = result.message;
    if (result.outcome == Accounts::Outcome::Failed)
        return SignDialog::tr("结果库暂时无法使用，无法签名，请稍后重试。\n（%1）").arg(message);
    if (message.startsWith(QLatin1String("the account is locked")) ||
        message.startsWith(QLatin1String("the account is disabled")))
        return signInRefusalText(result);
    if (message.contains(QLatin1String("nobody signs their own work"))) {
        // From "the run R7: nobody signs their own work" this captures R7. Without a run in the
        // message the same refusal is given with no id.
        static const QRegularExpression run(QStringLiteral("the run (\\S+): nobody"));
        const QRegularExpressionMatch match = run.match(message);
        return match.hasMatch()
                   ? SignDialog::tr("不能签署本人测定或更正的运行（%1）。").arg(match.captured(1))
                   : SignDialog::tr("不能签署本人测定或更正的运行。");
    }
    if (message.contains(QLatin1String(" may not ")))
        return SignDialog::tr("该账户没有审核员角色，不能签名。");
    // Must stay ahead of the next test: this message also contains "needs a reason", but names no
    // run or checks, so there it would drop through to the general text.
    if (message == QLatin1String("a rejection needs a reason"))
        return SignDialog::tr("拒绝时必须填写原因。");
    if (message.contains(QLatin1String("needs a reason"))) {
        // "the run R7 failed the checks a, b: ..." gives R7 and "a, b", which is split so that
        // each check gets its display name. When the pattern does not match, the later tests still
        // get their turn.
        static const QRegularExpression run(
            QStringLiteral("the run (\\S+) failed the checks (.*):"));
        const QRegularExpressionMatch match = run.match(message);
        if (match.hasMatch()) {
            QStringList checks;
            for (const QString& name : match.captured(2).split(QStringLiteral(", ")))
                checks << checkName(name);
            return SignDialog::tr("运行 %1 未通过检验（%2），审核或批准时必须填写原因。")
                .arg(match.captured(1), checks.join(SignDialog::tr("、")));
        }
    }
    if (message.contains(QLatin1String("is corrected by the run"))) {
        static const QRegularExpression run(
            QStringLiteral("the run (\\S+) is corrected by the run (.*): approve"));
        const QRegularExpressionMatch match = run.match(message);
        if (match.hasMatch())
            return SignDialog::tr("运行 %1 已被运行 %2 更正，不能批准；请批准更正后的运行。")
                .arg(match.captured(1), match.captured(2));
    }
    if (message.startsWith(QLatin1String("the reason is longer than")))
        return SignDialog::tr("原因不能超过 %1 个字符。").arg(Accounts::kMaxReasonChars);
    if (message.contains(QLatin1String("control character")))
        return SignDialog::tr("原因中不能含有控制字符。");
    if (message.startsWith(QLatin1String("there is no run")))
        return SignDialog::tr("结果库中没有所选的运行。");
    // The user name is fixed by the caller and cannot be edited here, so only the password is
    // named as wrong.
    if (result.outcome == Accounts::Outcome::Refused &&
        message.startsWith(QLatin1String("wrong user name or password")))
        return SignDialog::tr("密码错误。");
    return SignDialog::tr("无法签名：%1").arg(message);
}

SignDialog::SignDialog(SignInChecker& checker, const QString& userName, Meaning meaning,
                       const QStringList& runIds, QWidget* parent,
                       const std::vector<FailedRun>& failedRuns)
    : QDialog(parent), m_checker(checker), m_userName(userName), m_meaning(meaning),
      m_runIds(runIds) {
    setObjectName(QStringLiteral("signDialog"));
    // Done before the intro counts the runs and before they are sent: R1, R2, R1 is shown and
    // signed as 2 runs.
    m_runIds.removeDuplicates();
    // One failed run among those chosen is enough to require a reason for the whole set.
    m_reasonNeeded = meaning == Meaning::Rejected || !failedRuns.empty();
    setWindowTitle(tr("签名：%1").arg(meaningCommandText(meaning)));
    setFont(dialogFont());

    auto* intro = new QLabel(tr("以 %1 的名义%2所选的 %3 条运行。\n请再次输入密码以签名。")
                                 .arg(userName, meaningCommandText(meaning))
                                 .arg(m_runIds.size()),
                             this);
    intro->setObjectName(QStringLiteral("signIntro"));
    intro->setWordWrap(true);
    // The failed checks are said before anyone signs past them.
    QLabel* checks = nullptr;
    if (!failedRuns.empty() && meaning != Meaning::Rejected) {
        // Keeps the dialog from growing with the selection: 11 failed runs give 8 lines and a last
        // one saying 3 more failed.
        constexpr std::size_t kRunsListed = 8;
        QStringList lines;
        for (std::size_t i = 0; i < std::min(failedRuns.size(), kRunsListed); ++i)
            lines
                << tr("运行 %1：%2").arg(failedRuns[i].runId, failedRuns[i].checks.join(tr("；")));
        if (failedRuns.size() > kRunsListed)
            lines << tr("……另有 %n 条运行未通过检验", nullptr,
                        int(failedRuns.size() - kRunsListed));
        checks = new QLabel(
            tr("以下运行未通过检验，%1时必须填写原因：").arg(meaningCommandText(meaning)) +
                QLatin1Char('\n') + lines.join(QLatin1Char('\n')),
            this);
        checks->setObjectName(QStringLiteral("signChecks"));
        checks->setWordWrap(true);
        QPalette palette = checks->palette();
        palette.setColor(QPalette::WindowText, kRefusalColour);
        checks->setPalette(palette);
    }
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("signPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(int(kMaxPasswordBytes));
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(QStringLiteral("signReason"));
    // No cut: a longer reason is refused whole, so nothing typed is lost.
    m_reason->setPlaceholderText(m_reasonNeeded ? tr("必填") : tr("可不填"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("signMessage"));
    m_message->setWordWrap(true);
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow(tr("密码(&P):"), m_password);
    form->addRow(tr("原因(&R):"), m_reason);

    auto* buttons = new QDialogButtonBox(this);
    m_sign = buttons->addButton(meaningCommandText(meaning), QDialogButtonBox::AcceptRole);
    m_sign->setObjectName(QStringLiteral("signButton"));
    m_sign->setDefault(true);
    QPushButton* cancel = buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("signCancel"));
    // Otherwise Cancel would become the default button on taking the focus, and Enter would no
    // longer go to the sign button.
    cancel->setAutoDefault(false);
    connect(m_sign, &QPushButton::clicked, this, &SignDialog::submit);
    connect(cancel, &QPushButton::clicked, this, &SignDialog::reject);
    // The checker's signal reaches every connected listener, so answered() has to sort out the
    // answers to other requests.
    connect(&m_checker, &SignInChecker::signChecked, this, &SignDialog::answered);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    if (checks)
        layout->addWidget(checks);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    // Measured from the dialog's font, so setFont() has to come first.
    const DialogUnits du(font());
    setMinimumWidth(du.pixelsX(220));
    m_password->setFocus();
}

SignDialog::~SignDialog() {
    m_password->clear();
}

// Esc and the window's close button come here too, not only Cancel.
void SignDialog::reject() {
    // An answer that comes after is dropped: nothing is signed.
    m_request = 0;
    QDialog::reject();
}

void SignDialog::submit() {
    if (isChecking())
        return;
    if (m_password->text().isEmpty()) {
        showMessage(tr("请输入密码。"), true);
        m_password->setFocus();
        return;
    }
    // Trimmed so that spaces alone do not pass for a reason.
    const QString reason = m_reason->text().trimmed();
    if (m_reasonNeeded && reason.isEmpty()) {
        showMessage(m_meaning == Meaning::Rejected ? tr("拒绝时必须填写原因。")
                                                   : tr("所选运行未通过检验，必须填写原因。"),
                    true);
        m_reason->setFocus();
        return;
    }
    // Counts code points, not UTF-16 units: an emoji outside the basic plane is 1 here, where
    // size() would say 2.
    if (const qsizetype chars = reason.toUcs4().size(); chars > Accounts::kMaxReasonChars) {
        showMessage(
            tr("原因不能超过 %1 个字符（现有 %2 个）。").arg(Accounts::kMaxReasonChars).arg(chars),
            true);
        m_reason->setFocus();
        return;
    }
    // The field is emptied as soon as the password is taken, so each further try needs it typed
    // again.
    QByteArray password = m_password->text().toUtf8();
    m_password->clear();
    setChecking(true);
    // The answer must arrive after sign() has returned. One emitted during the call would meet the
    // old m_request, be dropped, and leave the fields disabled.
    m_request =
        m_checker.sign(m_userName, std::move(password), m_meaning, m_reason->text(), m_runIds);
}

void SignDialog::answered(int request, const Accounts::Result& result,
                          const std::vector<ChainEvent>& signatures) {
    if (request != m_request)
        return;
    // The fields are enabled before anything else, since a disabled password field could not take
    // the focus after a refusal.
    setChecking(false);
    m_request = 0;
    if (result.ok()) {
        // Stored before accept(), which ends the dialog and lets the caller go on to read them.
        m_signatures = signatures;
        m_message->hide();
        accept();
        return;
    }
    showMessage(signRefusalText(result), true);
    m_password->setFocus();
}

// Ending the check leaves the progress text in place; answered() then hides it or replaces it with
// the refusal.
void SignDialog::setChecking(bool checking) {
    m_password->setEnabled(!checking);
    m_reason->setEnabled(!checking);
    m_sign->setEnabled(!checking);
    if (checking)
        showMessage(tr("正在验证……"), false);
}

void SignDialog::showMessage(const QString& text, bool refusal) {
    // Starts from the dialog's own palette each time, so the red of an earlier refusal does not
    // carry over to the progress text.
    QPalette palette = this->palette();
    if (refusal)
        palette.setColor(QPalette::WindowText, kRefusalColour);
    m_message->setPalette(palette);
    m_message->setText(text);
    m_message->show();
}
