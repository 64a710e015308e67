/*
 * Shows recorded events in a table and reads them again when a filter changes. Reading is
 * asynchronous: reload() turns the filter controls into an EventFilter, passes it to the
 * SignInChecker and keeps the returned request number in m_request. The answer comes back through
 * eventsListed to showEvents(), which drops it if its number is no longer the current one; 0 means
 * that no answer is awaited. The kActions table links stored action codes to translated texts for
 * both the filter list and the rows, and its order fixes the combo box's indexes.
 */
#include "ui/AuditWindow.h"

#include "core/accounts/SignInChecker.h"
#include "core/results/ResultsStore.h"
#include "reports/ReportTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The actions offered by the filter, in the order of the list.
const std::pair<const QString*, const char*> kActions[] = {
    {&ChainEvent::kSignature, QT_TRANSLATE_NOOP("AuditWindow", "签名")},
    {&ChainEvent::kSetting, QT_TRANSLATE_NOOP("AuditWindow", "更改设置")},
    {&ChainEvent::kAccountAdded, QT_TRANSLATE_NOOP("AuditWindow", "添加账户")},
    {&ChainEvent::kAccountDisabled, QT_TRANSLATE_NOOP("AuditWindow", "停用账户")},
    {&ChainEvent::kAccountEnabled, QT_TRANSLATE_NOOP("AuditWindow", "启用账户")},
    {&ChainEvent::kPasswordChanged, QT_TRANSLATE_NOOP("AuditWindow", "更改密码")},
    {&ChainEvent::kKeyCreated, QT_TRANSLATE_NOOP("AuditWindow", "创建签名密钥")},
    {&ChainEvent::kTubeDeleted, QT_TRANSLATE_NOOP("AuditWindow", "删除粘度管")},
    {&ChainEvent::kSignInRefused, QT_TRANSLATE_NOOP("AuditWindow", "登录被拒绝")},
    {&ChainEvent::kSignatureRefused, QT_TRANSLATE_NOOP("AuditWindow", "签名被拒绝")},
    {&ChainEvent::kActionRefused, QT_TRANSLATE_NOOP("AuditWindow", "操作被拒绝")},
};
} // namespace

// Compares the strings themselves, not their addresses. kActions holds only pointers, so the
// ChainEvent strings are read when they are needed and not while static objects are still being
// set up. An action that is not in the table comes back as its stored code, so its row still shows
// something.
QString eventActionText(const ChainEvent& event) {
    for (const auto& [action, text] : kActions)
        if (*action == event.action) {
            if (event.action == ChainEvent::kSignature && !event.meaning.isEmpty())
                return AuditWindow::tr("签名（%1）").arg(meaningText(event.meaning));
            if (event.action == ChainEvent::kSignatureRefused && !event.meaning.isEmpty())
                return AuditWindow::tr("签名被拒绝（%1）").arg(meaningText(event.meaning));
            return AuditWindow::tr(text);
        }
    return event.action;
}

// Fills the controls before connecting them, so that setting them up starts no reads; the single
// first read is the reload() at the end, which needs every filter control to exist. The window
// deletes itself when closed, so it must be created with new, and a plain pointer kept to it
// dangles afterwards.
AuditWindow::AuditWindow(const QString& storeUrl, const StationSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_checker = new SignInChecker(storeUrl, SignInPolicy::fromProfile(settings), this);
    connect(m_checker, &SignInChecker::eventsListed, this, &AuditWindow::showEvents);

    m_useDates = new QCheckBox(this);
    m_useDates->setObjectName(QStringLiteral("auditUseDates"));
    m_from = new QDateEdit(QDate::currentDate().addDays(-30), this);
    m_from->setObjectName(QStringLiteral("auditFrom"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("auditTo"));
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setEnabled(false);
    }
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("auditUser"));
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("auditAction"));
    m_action->addItem(QString(), QString()); // all
    // The texts stay empty until retranslateUi() sets them. The filter works on the stored code in
    // the item data, so it does not depend on the language.
    for (const auto& [action, text] : kActions)
        m_action->addItem(QString(), *action);

    m_table = new QTableWidget(0, 9, this);
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("auditCount"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_useDates);
    filters->addWidget(m_from);
    m_toLabel = new QLabel(this);
    filters->addWidget(m_toLabel);
    filters->addWidget(m_to);
    filters->addWidget(m_user);
    filters->addWidget(m_action);
    filters->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    resize(1100, 560);

    // Each change of the text restarts the 300 ms wait, so five letters typed quickly cause one
    // read after the last letter, not five.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(300);
    connect(m_typing, &QTimer::timeout, this, &AuditWindow::reload);
    connect(m_user, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
    connect(m_useDates, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
        reload();
    });
    for (QDateEdit* edit : {m_from, m_to})
        connect(edit, &QDateEdit::dateChanged, this, &AuditWindow::reload);
    connect(m_action, &QComboBox::currentIndexChanged, this, &AuditWindow::reload);
    retranslateUi();
    reload();
}

void AuditWindow::retranslateUi() {
    setWindowTitle(tr("审计记录"));
    m_useDates->setText(tr("日期"));
    m_toLabel->setText(tr("至"));
    m_user->setPlaceholderText(tr("用户名"));
    m_action->setItemText(0, tr("全部操作"));
    // Item 0 stands for all actions, so kActions[i] belongs to item i + 1. Changing an item's text
    // leaves the current index alone, so this starts no read.
    for (int i = 0; i < int(std::size(kActions)); ++i)
        m_action->setItemText(i + 1, tr(kActions[i].second));
    m_table->setHorizontalHeaderLabels({tr("时间"), tr("用户"), tr("全名"), tr("操作"), tr("对象"),
                                        tr("原值"), tr("新值"), tr("原因"), tr("主机")});
}

void AuditWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        // The rows' actions and times, and the count, in the new language.
        if (m_checker)
            reload();
    }
    QWidget::changeEvent(event);
}

AuditWindow::~AuditWindow() = default;

// With the date box off, both dates stay as EventFilter itself sets them. The old rows remain in
// the table until the answer arrives.
void AuditWindow::reload() {
    EventFilter filter;
    if (m_useDates->isChecked()) {
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.userName = m_user->text().trimmed();
    if (const QString action = m_action->currentData().toString(); !action.isEmpty())
        filter.actions = QStringList{action};
    // This order matters together with the limit: what is cut off is then the oldest events.
    filter.newestFirst = true;
    // One more than is shown tells whether there are more.
    filter.limit = kMaxEvents + 1;
    m_count->setText(tr("正在读取……"));
    // Only the newest request's answer is shown.
    m_request = m_checker->listEvents(filter);
}

// If a filter changes while request 7 is being read, m_request becomes 8 and answer 7 is ignored.
// The comparison relies on listEvents() returning its number before the answer is delivered.
void AuditWindow::showEvents(int request, bool reached, const std::vector<ChainEvent>& events,
                             const QString& error) {
    if (request != m_request)
        return;
    m_request = 0;
    // Done before the check for failure, so that old rows do not stay beside the error text. A
    // failed read then reports loaded(0), the same as an empty result.
    m_table->setRowCount(0);
    if (!reached) {
        m_count->setText(tr("结果库读取失败：%1").arg(error));
        emit loaded(0);
        return;
    }
    // With 5001 events, 5000 rows are shown and the count line speaks of the newest only; with
    // exactly 5000 it gives the plain total.
    const int shown = int(std::min<std::size_t>(events.size(), kMaxEvents));
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const ChainEvent& event = events[std::size_t(row)];
        // The cells follow the order of the header labels and of the Column enum, so a new column
        // must be added in all three and in the table's column count. An event with a run id shows
        // that id instead of its subject.
        const QString cells[] = {shownTimeText(event.recordedAt),
                                 event.userName,
                                 event.fullName,
                                 eventActionText(event),
                                 event.runId.isEmpty() ? event.subject : event.runId,
                                 event.oldValue,
                                 event.newValue,
                                 event.reason,
                                 event.host};
        for (int column = 0; column < int(std::size(cells)); ++column)
            m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_table->resizeColumnsToContents();
    m_table->setUpdatesEnabled(true);
    m_count->setText(events.size() > std::size_t(kMaxEvents)
                         ? tr("仅显示最新的 %n 条", nullptr, kMaxEvents)
                         : tr("共 %n 条", nullptr, shown));
    emit loaded(shown);
}
