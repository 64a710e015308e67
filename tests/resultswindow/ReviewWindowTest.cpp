// The review in the results window, against a real SQLite store with
// accounts: the state column and its filter, signing with the password typed
// into the box, the refusals, a signature that waits while the store is away,
// the audit window, and a PDF report that prints the signatures.
#include "core/accounts/Accounts.h"
#include "core/accounts/SignInChecker.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "ui/AuditWindow.h"
#include "ui/MessageBox.h"
#include "ui/ResultsTableModel.h"
#include "ui/ResultsWindow.h"
#include "ui/SignDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimeZone>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Person {
    const char* userName;
    const char* fullName;
    Roles roles;
    const char* password;
};
const Person kLi{"li", "李四", Role::Admin, "li-secret-1"};
const Person kZhang{"zhang", "张三", Role::Operator, "zhang-secret-1"};
const Person kWang{"wang", "王五", Role::Reviewer | Role::Operator, "wang-secret-1"};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

RunRecord run(int n, const char* by) {
    RunRecord r;
    r.runId = QStringLiteral("run-%1").arg(n);
    r.recordedAt = QDateTime(QDate(2026, 12, 1 + n), QTime(9, 0), QTimeZone::utc())
                       .toString(Qt::ISODateWithMs);
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    r.unit = 1;
    r.method = 1;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("008");
    r.sample = QStringLiteral("%1").arg(100 + n, 8, 10, QLatin1Char('0'));
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    r.times = {137.5f, 138.0f};
    r.average = 137.75f;
    r.relativeViscosity = 1.45f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    r.operatorName = text(by);
    return r;
}

// A store whose runs stand as:
//   run-1 by zhang, approved by wang, then corrected by run-5;
//   run-2 by zhang, rejected by wang;   run-3 by zhang, unreviewed;
//   run-4 by wang, unreviewed (wang may not sign it).
class ReviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_url = m_dir.filePath(QStringLiteral("zelv-results.sqlite"));
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
        Accounts accounts(store);
        ASSERT_TRUE(
            accounts
                .add(std::nullopt, text(kLi.userName), text(kLi.fullName), kLi.roles, kLi.password)
                .ok());
        Account admin;
        ASSERT_TRUE(accounts.signIn(text(kLi.userName), kLi.password, &admin).ok());
        for (const Person& p : {kZhang, kWang})
            ASSERT_TRUE(
                accounts.add(admin, text(p.userName), text(p.fullName), p.roles, p.password).ok());
        for (const auto& [n, by] : {std::pair{1, kZhang.userName}, std::pair{2, kZhang.userName},
                                    std::pair{3, kZhang.userName}, std::pair{4, kWang.userName}}) {
            RunRecord r = run(n, by);
            ASSERT_EQ(store.append(r, &error), ResultsStore::Append::Added) << error.toStdString();
        }
        const auto sign = [&](Meaning meaning, const QString& runId, const QString& reason) {
            std::vector<ChainEvent> signatures;
            const Accounts::Result signedRun =
                accounts.sign(text(kWang.userName), kWang.password, meaning, reason,
                              QStringList{runId}, signatures);
            ASSERT_TRUE(signedRun.ok()) << signedRun.message.toStdString();
            ASSERT_EQ(store.appendEvents(signatures, &error), ResultsStore::Append::Added)
                << error.toStdString();
        };
        ASSERT_NO_FATAL_FAILURE(sign(Meaning::Approved, QStringLiteral("run-1"), QString()));
        ASSERT_NO_FATAL_FAILURE(
            sign(Meaning::Rejected, QStringLiteral("run-2"), QStringLiteral("称量可疑")));
        RunRecord correction = run(5, kZhang.userName);
        correction.corrects = QStringLiteral("run-1");
        correction.correctionReason = QStringLiteral("称量错误");
        ASSERT_EQ(store.append(correction, &error), ResultsStore::Append::Added);

        m_settings.setProfileCompany(QStringLiteral("zelv-review-window-test"));
        QSettings(m_settings.profileCompany(), QStringLiteral("ZELV"))
            .remove(ResultsWindow::kGeometryKey);
    }
    void TearDown() override {
        delete m_window;
        m_recorder.reset();
        setMessageBoxHook({});
    }

    // The window as the station opens it for `signer`, whose signatures go
    // to a recorder of the store at `recorderUrl` (the window's by default).
    void openWindow(const char* signer, const QString& recorderUrl = QString()) {
        m_recorder =
            std::make_unique<ResultsRecorder>(recorderUrl.isEmpty() ? m_url : recorderUrl,
                                              m_dir.filePath(QStringLiteral("outbox.sqlite")));
        m_window = new ResultsWindow(m_url, m_settings);
        m_window->setSigner(text(signer), QString());
        m_window->setRecorder(m_recorder.get());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }

    template <typename T> T* child(const char* name) const {
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList shownIds() const {
        QStringList ids;
        for (int row = 0; row < m_window->model().rowCount(); ++row)
            ids << m_window->model().runAt(row)->runId;
        return ids;
    }
    QString stateOf(const QString& runId) const {
        const int row = int(shownIds().indexOf(runId));
        return row < 0 ? QString()
                       : m_window->model().index(row, ResultsTableModel::Review).data().toString();
    }
    // Clicks the run's row, with Ctrl to add it to the runs chosen.
    void choose(const QString& runId, Qt::KeyboardModifiers modifiers = {}) {
        auto* table = child<QTableView>("runTable");
        const int row = int(shownIds().indexOf(runId));
        ASSERT_GE(row, 0) << runId.toStdString();
        const QRect cell =
            table->visualRect(m_window->model().index(row, ResultsTableModel::Sample));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    // Presses the sign command, types the password and reason into the box
    // and presses its button; returns the box, still open when refused (and
    // gone once it has signed).
    QPointer<SignDialog> signWith(const char* button, const char* password,
                                  const QString& reason = {}) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        // The one just opened: a box closed before may wait to be deleted.
        QPointer<SignDialog> box;
        for (SignDialog* open : m_window->findChildren<SignDialog*>())
            if (open->isVisible())
                box = open;
        if (!box)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::keyClicks(box->findChild<QLineEdit*>(QStringLiteral("signPassword")),
                         text(password));
        if (!reason.isEmpty())
            QTest::keyClicks(box->findChild<QLineEdit*>(QStringLiteral("signReason")), reason);
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("signButton")),
                          Qt::LeftButton);
        // The answer comes from the checker's thread.
        EXPECT_TRUE(QTest::qWaitFor([&box] { return !box || !box->isChecking(); }, 10000));
        return box;
    }

    QTemporaryDir m_dir;
    QString m_url;
    StationSettings m_settings;
    std::unique_ptr<ResultsRecorder> m_recorder;
    ResultsWindow* m_window = nullptr;
};

// The column names each run's state, a corrected run says so, and the filter
// (chosen with the keyboard) shows the runs of one state.
TEST_F(ReviewWindowTest, StateColumnAndFilter) {
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName));
    EXPECT_EQ(m_window->model()
                  .headerData(ResultsTableModel::Review, Qt::Horizontal, Qt::DisplayRole)
                  .toString(),
              QStringLiteral("审核状态"));
    EXPECT_EQ(stateOf(QStringLiteral("run-1")), QStringLiteral("已批准（已被更正）"));
    EXPECT_EQ(stateOf(QStringLiteral("run-2")), QStringLiteral("已拒绝"));
    EXPECT_EQ(stateOf(QStringLiteral("run-3")), QStringLiteral("未审核"));

    const struct {
        const char* item;
        QStringList shown;
    } cases[] = {
        {"未审核", {"run-5", "run-4", "run-3"}},
        {"已审核", {}},
        {"已批准", {"run-1"}},
        {"已拒绝", {"run-2"}},
    };
    auto* filter = child<QComboBox>("reviewFilter");
    ASSERT_TRUE(filter);
    filter->setFocus();
    ASSERT_EQ(filter->currentText(), QStringLiteral("全部"));
    for (const auto& c : cases) {
        QTest::keyClick(filter, Qt::Key_Down);
        EXPECT_EQ(filter->currentText(), text(c.item));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownIds() == c.shown; }, 3000))
            << c.item << ": " << shownIds().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(child<QLabel>("countLabel")->text(),
                  QStringLiteral("共 %1 条").arg(c.shown.size()));
    }
}

// Two runs chosen, 批准 and the password: both are approved once the
// recorder has delivered the signatures, and the details list the signer.
TEST_F(ReviewWindowTest, SigningApprovesTheChosenRuns) {
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-3")));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-5"), Qt::ControlModifier));
    EXPECT_EQ(m_window->chosenRunIds(), (QStringList{"run-5", "run-3"}));
    QTest::mouseClick(child<QPushButton>("approveButton"), Qt::LeftButton);
    auto* box = m_window->findChild<SignDialog*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->findChild<QLabel*>(QStringLiteral("signIntro"))
                    ->text()
                    .contains(QStringLiteral("批准所选的 2 条运行")));
    box->reject();
    QPointer<SignDialog> signing = signWith("approveButton", kWang.password);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !signing || !signing->isVisible(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return stateOf(QStringLiteral("run-3")) == QStringLiteral("已批准") &&
                   stateOf(QStringLiteral("run-5")) == QStringLiteral("已批准");
        },
        15000))
        << stateOf(QStringLiteral("run-3")).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("pendingLabel")->isHidden(); }, 5000));

    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-3")));
    const QString details = child<QTextBrowser>("runDetails")->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("王五"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("批准"))) << details.toStdString();

    // The store holds the signatures, each by wang.
    ResultsStore store;
    QString error;
    ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
    QHash<QString, ReviewState> states;
    ASSERT_TRUE(
        store.reviewStates({QStringLiteral("run-3"), QStringLiteral("run-5")}, states, &error));
    EXPECT_EQ(states.value(QStringLiteral("run-3")).approvedBy, QStringLiteral("wang"));
    EXPECT_EQ(states.value(QStringLiteral("run-5")).approvedBy, QStringLiteral("wang"));
}

// Each refusal is said in the box in Chinese, which stays open; nothing is
// signed.
TEST_F(ReviewWindowTest, RefusalsAreSaidInTheBox) {
    const struct {
        const char* signer;
        const char* runId;
        const char* button;
        const char* password;
        const char* reason;
        const char* message;
        bool checked; // the password went to be checked (and was cleared)
    } cases[] = {
        {"wang", "run-3", "approveButton", "not-the-password", "", "密码错误。", true},
        {"wang", "run-4", "approveButton", "wang-secret-1", "",
         "不能签署本人测定或更正的运行（run-4）。", true},
        {"wang", "run-3", "rejectButton", "wang-secret-1", "", "拒绝时必须填写原因。", false},
        {"zhang", "run-3", "reviewButton", "zhang-secret-1", "checked",
         "该账户没有审核员角色，不能签名。", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_NO_FATAL_FAILURE(openWindow(c.signer));
        ASSERT_NO_FATAL_FAILURE(choose(text(c.runId)));
        QPointer<SignDialog> box = signWith(c.button, c.password, text(c.reason));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("signMessage"))->text(), text(c.message));
        EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("signPassword"))->text().isEmpty(),
                  c.checked);
        EXPECT_EQ(m_recorder->waitingEvents(), 0);
        EXPECT_EQ(stateOf(text(c.runId)), QStringLiteral("未审核"));
        box->reject();
        delete m_window;
        m_window = nullptr;
        m_recorder.reset();
    }
}

// A run that failed a check is named in the box with its failed checks, and
// neither reviewed nor approved without a reason; the box asks before the
// password is checked.
TEST_F(ReviewWindowTest, ARunThatFailedACheckIsSignedOnlyWithAReason) {
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(m_url, &error), &error));
        RunRecord failed = run(6, kZhang.userName);
        failed.checks = {{QStringLiteral("repeatability"), false, 0.34, QStringLiteral("0.2")},
                         {QStringLiteral("relative_viscosity"), true, 1.45, QStringLiteral("1.2")}};
        ASSERT_EQ(store.append(failed, &error), ResultsStore::Append::Added);
    }
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-3")));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-6"), Qt::ControlModifier));
    QPointer<SignDialog> box = signWith("approveButton", kWang.password);
    ASSERT_TRUE(box);
    const QString checks = box->findChild<QLabel*>(QStringLiteral("signChecks"))->text();
    EXPECT_TRUE(checks.contains(QStringLiteral("以下运行未通过检验，批准时必须填写原因")))
        << checks.toStdString();
    EXPECT_TRUE(checks.contains(QStringLiteral("运行 run-6：重复超差 ±0.34s")))
        << checks.toStdString();
    EXPECT_FALSE(checks.contains(QStringLiteral("run-3")));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("signMessage"))->text(),
              QStringLiteral("所选运行未通过检验，必须填写原因。"));
    auto* password = box->findChild<QLineEdit*>(QStringLiteral("signPassword"));
    EXPECT_FALSE(password->text().isEmpty()); // not sent to be checked
    EXPECT_EQ(m_recorder->waitingEvents(), 0);

    QTest::keyClicks(box->findChild<QLineEdit*>(QStringLiteral("signReason")),
                     QStringLiteral("retested, within limits"));
    QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("signButton")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return stateOf(QStringLiteral("run-3")) == QStringLiteral("已批准") &&
                   stateOf(QStringLiteral("run-6")) == QStringLiteral("已批准");
        },
        15000))
        << stateOf(QStringLiteral("run-6")).toStdString();
}

// A reason past 2000 characters is refused in the box, whole (nothing cut),
// and a corrected run's approval is refused naming its correction, which the
// audit window then lists as a refused signature.
TEST_F(ReviewWindowTest, ALongReasonAndACorrectedRunAreRefusedInTheBox) {
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-3")));
    const QString tooLong = QString(2001, QLatin1Char('x'));
    QPointer<SignDialog> box = signWith("reviewButton", kWang.password, tooLong);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("signMessage"))->text(),
              QStringLiteral("原因不能超过 2000 个字符（现有 2001 个）。"));
    EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("signReason"))->text(), tooLong);
    EXPECT_TRUE(box->isVisible());
    box->reject();

    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-1")));
    box = signWith("approveButton", kWang.password);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("signMessage"))->text(),
              QStringLiteral("运行 run-1 已被运行 run-5 更正，不能批准；请批准更正后的运行。"));
    box->reject();
    EXPECT_EQ(m_recorder->waitingEvents(), 0);

    AuditWindow audit(m_url, m_settings);
    QSignalSpy loaded(&audit, &AuditWindow::loaded);
    audit.show();
    ASSERT_TRUE(loaded.wait(10000));
    auto* table = audit.findChild<QTableWidget*>(QStringLiteral("auditTable"));
    ASSERT_GE(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, AuditWindow::Action)->text(), QStringLiteral("签名被拒绝（批准）"));
    EXPECT_EQ(table->item(0, AuditWindow::Subject)->text(), QStringLiteral("run-1"));
    EXPECT_TRUE(table->item(0, AuditWindow::Reason)->text().contains(QLatin1String("run-5")));
    // The filter offers the refusals by name.
    auto* action = audit.findChild<QComboBox*>(QStringLiteral("auditAction"));
    QStringList offered;
    for (int i = 0; i < action->count(); ++i)
        offered << action->itemText(i);
    EXPECT_TRUE(offered.contains(QStringLiteral("签名被拒绝"))) << offered.join(',').toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("操作被拒绝")));
}

// One run chosen twice is one run in the box and one signature.
TEST_F(ReviewWindowTest, ARunChosenTwiceIsSignedOnce) {
    SignInChecker checker(m_url, SignInPolicy{});
    SignDialog box(checker, text(kWang.userName), Meaning::Reviewed,
                   {QStringLiteral("run-3"), QStringLiteral("run-3")});
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_TRUE(box.findChild<QLabel*>(QStringLiteral("signIntro"))
                    ->text()
                    .contains(QStringLiteral("审核所选的 1 条运行")));
    QTest::keyClicks(box.findChild<QLineEdit*>(QStringLiteral("signPassword")),
                     text(kWang.password));
    QTest::keyClick(box.findChild<QLineEdit*>(QStringLiteral("signPassword")), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 10000));
    EXPECT_EQ(box.result(), QDialog::Accepted);
    ASSERT_EQ(box.signatures().size(), 1u);
    EXPECT_EQ(box.signatures()[0].runId, QStringLiteral("run-3"));
}

// Who may not sign finds the commands disabled, with the reason as tooltip.
TEST_F(ReviewWindowTest, CommandsSayWhyTheyAreDisabled) {
    ASSERT_NO_FATAL_FAILURE(openWindow(kZhang.userName));
    m_window->setSigner(text(kZhang.userName), QStringLiteral("需要审核员角色"));
    for (const char* name : {"reviewButton", "approveButton", "rejectButton"}) {
        EXPECT_FALSE(child<QPushButton>(name)->isEnabled()) << name;
        EXPECT_EQ(child<QPushButton>(name)->toolTip(), QStringLiteral("需要审核员角色")) << name;
    }
    m_window->setSigner(QString(), QString());
    EXPECT_EQ(child<QPushButton>("approveButton")->toolTip(), QStringLiteral("请先登录"));
}

// While the store cannot be opened the signature waits and the window says
// so; once it can, the signature arrives and the state follows.
TEST_F(ReviewWindowTest, ASignatureWaitsWhileTheStoreIsAway) {
    // The recorder's way to the store is a folder at first (no SQLite file
    // opens), then a link to the store.
    const QString away = m_dir.filePath(QStringLiteral("away.sqlite"));
    ASSERT_TRUE(QDir().mkdir(away));
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName, away));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-3")));
    QPointer<SignDialog> box =
        signWith("reviewButton", kWang.password, QStringLiteral("second look"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 5000));
    auto* pending = child<QLabel>("pendingLabel");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending->isVisible(); }, 5000));
    EXPECT_EQ(pending->text(), QStringLiteral("1 个签名待写入结果库"));
    EXPECT_EQ(stateOf(QStringLiteral("run-3")), QStringLiteral("未审核"));

    ASSERT_TRUE(QDir().rmdir(away));
    ASSERT_TRUE(QFile::link(m_url, away));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return stateOf(QStringLiteral("run-3")) == QStringLiteral("已审核"); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pending->isHidden(); }, 5000));
}

// The audit window lists the accounts added and the signatures, and its
// action filter keeps one kind.
TEST_F(ReviewWindowTest, AuditWindowListsAccountChangesAndSignatures) {
    AuditWindow audit(m_url, m_settings);
    QSignalSpy loaded(&audit, &AuditWindow::loaded);
    audit.show();
    ASSERT_TRUE(loaded.wait(10000));
    auto* table = audit.findChild<QTableWidget*>(QStringLiteral("auditTable"));
    const auto rows = [table] {
        QStringList found;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column : {AuditWindow::User, AuditWindow::FullName, AuditWindow::Action,
                               AuditWindow::Subject, AuditWindow::Reason})
                cells << table->item(row, column)->text();
            found << cells.join(QLatin1Char('|'));
        }
        return found;
    };
    // Newest first.
    EXPECT_EQ(rows(), (QStringList{
                          "wang|王五|签名（拒绝）|run-2|称量可疑",
                          "wang|王五|签名（批准）|run-1|",
                          "li|李四|添加账户|wang|",
                          "li|李四|添加账户|zhang|",
                          "li|李四|添加账户|li|",
                      }));
    EXPECT_EQ(table->horizontalHeaderItem(AuditWindow::Time)->text(), QStringLiteral("时间"));
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    auto* action = audit.findChild<QComboBox*>(QStringLiteral("auditAction"));
    action->setFocus();
    QTest::keyClick(action, Qt::Key_Down); // 签名
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(rows().size(), 2);
    QTest::keyClicks(audit.findChild<QLineEdit*>(QStringLiteral("auditUser")),
                     QStringLiteral("li"));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(audit.findChild<QLabel*>(QStringLiteral("auditCount"))->text(),
              QStringLiteral("共 0 条"));
}

// PDF 报告 of the chosen run prints its signature: the signer's full name
// and 批准.
TEST_F(ReviewWindowTest, PdfReportPrintsTheSignatures) {
    ASSERT_NO_FATAL_FAILURE(openWindow(kWang.userName));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("run-1")));
    const QString path = m_dir.filePath(QStringLiteral("run-1.pdf"));
    bool named = false;
    QDeadlineTimer deadline(10000);
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files)
            return;
        if (deadline.hasExpired()) { // the test fails rather than hangs
            QTest::keyClick(files, Qt::Key_Escape);
            return;
        }
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        if (name->text() != path) {
            name->setCompleter(nullptr);
            name->selectAll();
            QTest::keyClicks(name, path);
        }
        named = true;
        QTest::keyClick(name, Qt::Key_Return);
    });
    answer.start(20);
    QTest::mouseClick(child<QPushButton>("pdfButton"), Qt::LeftButton);
    answer.stop();
    ASSERT_TRUE(named);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral(ZELV_PDFTOTEXT_PATH), {path, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral("王五"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("批准"))) << pdf.toStdString();
}

} // namespace
