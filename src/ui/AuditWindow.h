// 设置 > 审计记录: the events of the results store's history (signatures,
// changes of settings and accounts, tube deletions, refused sign-ins,
// signatures and actions),
// newest first, filtered by dates, user and action. Read-only. The events
// are read on a thread of their own (SignInChecker), so a long history
// never holds up the station; the newest kMaxEvents that pass the filter
// are shown, and the count line says when there are more.
//
// Object names: auditUseDates, auditFrom, auditTo, auditUser, auditAction,
// auditTable, auditCount.
#pragma once

#include "core/results/ChainEvent.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class SignInChecker;
class StationSettings;

class AuditWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxEvents = 5000;

    enum Column { Time, User, FullName, Action, Subject, OldValue, NewValue, Reason, Host };

    AuditWindow(const QString& storeUrl, const StationSettings& settings,
                QWidget* parent = nullptr);
    ~AuditWindow() override;

    // True while the events are being read.
    bool isLoading() const { return m_request != 0; }
    // Reads the events again with the filters as they stand.
    void reload();

signals:
    // The events are shown (`count` of them) or could not be read.
    void loaded(int count);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Sets every text the window shows in the language installed.
    void retranslateUi();
    void showEvents(int request, bool reached, const std::vector<ChainEvent>& events,
                    const QString& error);

    SignInChecker* m_checker = nullptr;
    QCheckBox* m_useDates = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_user = nullptr;
    QComboBox* m_action = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_toLabel = nullptr;
    QTimer* m_typing = nullptr;
    int m_request = 0;
};

// An event's action in the operator's words (a signature with its meaning:
// "签名（批准）").
QString eventActionText(const ChainEvent& event);
