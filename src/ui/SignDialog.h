// The box that signs runs: it names the meaning (审核, 批准 or 拒绝) and how
// many runs, and asks the person signed in for their password again, every
// time, and a reason (required to reject, and to review or approve a run
// that failed a check: the box lists those runs and their failed checks). A
// reason longer than Accounts::kMaxReasonChars is refused in the box, never
// cut. A run named twice is signed once. The password is checked and the
// signatures made on the checker's thread; a refusal is said in the box,
// which stays open with the password cleared. Accepted, the box holds the
// signatures made, for the caller to record.
//
// Object names: signIntro, signChecks, signPassword, signReason, signButton,
// signCancel, signMessage.
#pragma once

#include "core/accounts/Accounts.h"
#include "core/results/ChainEvent.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class SignInChecker;

class SignDialog : public QDialog {
    Q_OBJECT
public:
    // A chosen run that failed checks: the checks in the operator's words.
    struct FailedRun {
        QString runId;
        QStringList checks;
    };

    SignDialog(SignInChecker& checker, const QString& userName, Meaning meaning,
               const QStringList& runIds, QWidget* parent = nullptr,
               const std::vector<FailedRun>& failedRuns = {});
    ~SignDialog() override;

    Meaning meaning() const { return m_meaning; }
    // The signatures made, once the box is accepted.
    const std::vector<ChainEvent>& signatures() const { return m_signatures; }
    bool isChecking() const { return m_request != 0; }

    void reject() override;

private:
    void submit();
    void answered(int request, const Accounts::Result& result,
                  const std::vector<ChainEvent>& signatures);
    void setChecking(bool checking);
    void showMessage(const QString& text, bool refusal);

    SignInChecker& m_checker;
    QString m_userName;
    Meaning m_meaning;
    QStringList m_runIds;
    bool m_reasonNeeded = false; // to reject, or for a run that failed a check
    QLineEdit* m_password = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_sign = nullptr;
    QLabel* m_message = nullptr;
    int m_request = 0;
    std::vector<ChainEvent> m_signatures;
};

// A meaning as the commands name it: 审核, 批准, 拒绝.
QString meaningCommandText(Meaning meaning);
// Accounts' English refusal of a signature in the signer's words. A wrong
// password says nothing of the account.
QString signRefusalText(const Accounts::Result& result);
