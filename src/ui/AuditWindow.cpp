#include "ui/AuditWindow.h"

#include "core/accounts/SignInChecker.h"
#include "core/results/ResultsStore.h"
#include "reports/ReportTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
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
    {&ChainEvent::kSignature, "签名"},          {&ChainEvent::kSetting, "更改设置"},
    {&ChainEvent::kAccountAdded, "添加账户"},   {&ChainEvent::kAccountDisabled, "停用账户"},
    {&ChainEvent::kAccountEnabled, "启用账户"}, {&ChainEvent::kPasswordChanged, "更改密码"},
    {&ChainEvent::kTubeDeleted, "删除粘度管"},  {&ChainEvent::kSignInRefused, "登录被拒绝"},
};
} // namespace

QString eventActionText(const ChainEvent& event) {
    for (const auto& [action, text] : kActions)
        if (*action == event.action) {
            QString shown = QString::fromUtf8(text);
            if (event.action == ChainEvent::kSignature && !event.meaning.isEmpty())
                shown += QStringLiteral("（%1）").arg(meaningText(event.meaning));
            return shown;
        }
    return event.action;
}

AuditWindow::AuditWindow(const QString& storeUrl, const StationSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("审计记录"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_checker = new SignInChecker(storeUrl, SignInPolicy::fromProfile(settings), this);
    connect(m_checker, &SignInChecker::eventsListed, this, &AuditWindow::showEvents);

    m_useDates = new QCheckBox(QStringLiteral("日期"), this);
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
    m_user->setPlaceholderText(QStringLiteral("用户名"));
    m_action = new QComboBox(this);
    m_action->setObjectName(QStringLiteral("auditAction"));
    m_action->addItem(QStringLiteral("全部操作"), QString());
    for (const auto& [action, text] : kActions)
        m_action->addItem(QString::fromUtf8(text), *action);

    m_table = new QTableWidget(0, 9, this);
    m_table->setObjectName(QStringLiteral("auditTable"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("全名"),
         QStringLiteral("操作"), QStringLiteral("对象"), QStringLiteral("原值"),
         QStringLiteral("新值"), QStringLiteral("原因"), QStringLiteral("主机")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("auditCount"));

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_useDates);
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至"), this));
    filters->addWidget(m_to);
    filters->addWidget(m_user);
    filters->addWidget(m_action);
    filters->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    resize(1100, 560);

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
    reload();
}

AuditWindow::~AuditWindow() = default;

void AuditWindow::reload() {
    EventFilter filter;
    if (m_useDates->isChecked()) {
        filter.from = m_from->date();
        filter.to = m_to->date();
    }
    filter.userName = m_user->text().trimmed();
    if (const QString action = m_action->currentData().toString(); !action.isEmpty())
        filter.actions = QStringList{action};
    filter.newestFirst = true;
    // One more than is shown tells whether there are more.
    filter.limit = kMaxEvents + 1;
    m_count->setText(QStringLiteral("正在读取……"));
    // Only the newest request's answer is shown.
    m_request = m_checker->listEvents(filter);
}

void AuditWindow::showEvents(int request, bool reached, const std::vector<ChainEvent>& events,
                             const QString& error) {
    if (request != m_request)
        return;
    m_request = 0;
    m_table->setRowCount(0);
    if (!reached) {
        m_count->setText(QStringLiteral("结果库读取失败：%1").arg(error));
        emit loaded(0);
        return;
    }
    const int shown = int(std::min<std::size_t>(events.size(), kMaxEvents));
    m_table->setUpdatesEnabled(false);
    m_table->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const ChainEvent& event = events[std::size_t(row)];
        const QString cells[] = {localTimeText(event.recordedAt),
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
                         ? QStringLiteral("仅显示最新的 %1 条").arg(kMaxEvents)
                         : QStringLiteral("共 %1 条").arg(shown));
    emit loaded(shown);
}
