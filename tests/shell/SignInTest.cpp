// Signing in at the station, against a real SQLite store with accounts in
// the test's folder and the station on its pseudo-terminal: the box at the
// start and its refusals, the status bar, switching the operator, the
// commands each person's roles allow, the idle lock with a run going on
// behind it, and a store that cannot be reached at the start. Every box is
// answered with real key presses and clicks from its own loop.
#include "StationFixture.h"
#include "StoredRuns.h"

#include "core/accounts/Accounts.h"
#include "core/link/Protocol.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "ui/AuditWindow.h"
#include "ui/OperatorSession.h"
#include "ui/ResultsWindow.h"
#include "ui/SignInDialog.h"
#include "ui/TestParametersDialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// A check hashes the password (a tenth of a second, longer under the
// sanitizers) and asks the store.
constexpr int kAnswerMs = 30000;

struct Person {
    const char* userName;
    const char* fullName;
    Roles roles;
    const char* password;
};
const Person kLi{"li", "李四", Role::Admin, "li-secret-1"};
const Person kZhang{"zhang", "张三", Role::Operator, "zhang-secret-1"};
const Person kWang{"wang", "王五", Role::Reviewer, "wang-secret-1"};
const Person kZhao{"zhao", "赵六", Role::Operator | Role::Admin, "zhao-secret-1"};
const Person kQian{"qian", "钱七", Role::Operator, "qian-secret-1"};
const Person kSun{"sun", "孙八", Role::Operator, "sun-secret-1"};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString statusOf(const Person& p) {
    return QStringLiteral("操作员：%1 (%2)").arg(text(p.fullName), text(p.userName));
}

SignInDialog* visibleSignInBox() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<SignInDialog*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

// Replaces what a field holds by typing, as an operator does.
void typeInto(QLineEdit* field, const QString& value) {
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, value);
}

// Answers the sign-in box whenever one is shown, from the box's own loop if
// it has one: each answer is called once, in order, with the box.
class BoxAnswers : public QObject {
public:
    using Answer = std::function<void(SignInDialog*)>;
    explicit BoxAnswers(QList<Answer> answers) : m_answers(std::move(answers)) {
        m_timer.callOnTimeout(this, [this] {
            SignInDialog* box = visibleSignInBox();
            if (!box || box == m_last || m_answers.isEmpty())
                return;
            m_last = box;
            ++m_shown;
            const Answer answer = m_answers.takeFirst();
            answer(box);
        });
        m_timer.start(10);
    }
    int shown() const { return m_shown; }
    bool allAnswered() const { return m_answers.isEmpty(); }

private:
    QTimer m_timer;
    QList<Answer> m_answers;
    QPointer<SignInDialog> m_last;
    int m_shown = 0;
};
} // namespace

class SignIn : public StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        qunsetenv("ZELV_RESULTS_DB");
        storePath = dir.filePath(kDefaultStoreFile);
    }

    // The accounts, made the way zelv-results makes them: the first admin by
    // nobody, the rest by that admin. `sun` ends up locked, `qian` disabled.
    void addAccounts() {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(*StoreLocation::parse(storePath, &error), &error))
            << error.toStdString();
        Accounts accounts(store, SignInPolicy{2, 15});
        const auto add = [&](const std::optional<Account>& by, const Person& p) {
            const Accounts::Result added = accounts.add(by, text(p.userName), text(p.fullName),
                                                        p.roles, QByteArray(p.password));
            ASSERT_TRUE(added.ok()) << added.message.toStdString();
        };
        ASSERT_NO_FATAL_FAILURE(add(std::nullopt, kLi));
        Account admin;
        ASSERT_TRUE(accounts.signIn(text(kLi.userName), kLi.password, &admin).ok());
        for (const Person& p : {kZhang, kWang, kZhao, kQian, kSun})
            ASSERT_NO_FATAL_FAILURE(add(admin, p));
        ASSERT_TRUE(accounts.setDisabled(admin, text(kQian.userName), true).ok());
        Account ignored;
        for (int i = 0; i < 2; ++i)
            accounts.signIn(text(kSun.userName), "not-the-password", &ignored);
    }

    // Types the name and password and presses 登录; waits for the answer
    // (the box gone or its refusal shown). The refusal, or empty.
    QString signInWith(SignInDialog* box, const QString& userName, const QString& password,
                       bool byEnter = false) {
        QPointer<SignInDialog> guard(box);
        typeInto(box->findChild<QLineEdit*>(QStringLiteral("userNameEdit")), userName);
        auto* passwordEdit = box->findChild<QLineEdit*>(QStringLiteral("passwordEdit"));
        typeInto(passwordEdit, password);
        if (byEnter)
            QTest::keyClick(passwordEdit, Qt::Key_Return);
        else
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("signInButton")),
                              Qt::LeftButton);
        EXPECT_TRUE(waitFor([&] { return !guard || !guard->isVisible() || !guard->isChecking(); },
                            kAnswerMs));
        if (!guard || !guard->isVisible())
            return {};
        return guard->findChild<QLabel*>(QStringLiteral("signInMessage"))->text();
    }
    QString signInAs(SignInDialog* box, const Person& p, bool byEnter = false) {
        return signInWith(box, text(p.userName), text(p.password), byEnter);
    }

    // The whole start-up, signing in as `p` at the box.
    void startAs(const Person& p) {
        BoxAnswers answers({[&](SignInDialog* box) { EXPECT_EQ(signInAs(box, p), QString()); }});
        ASSERT_NO_FATAL_FAILURE(startStation());
        ASSERT_EQ(answers.shown(), 1);
    }

    // 文件 > 切换操作员, clicked; `answer` answers the box.
    void switchOperator(const BoxAnswers::Answer& answer) {
        QMenuBar* bar = frame->menuBar();
        QMenu* file = fileMenu();
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->actions().contains(frame->switchOperatorAction()));
        BoxAnswers answers({answer});
        QTimer pick;
        pick.callOnTimeout([&] {
            if (!file->isVisible())
                return;
            pick.stop();
            QTest::mouseClick(file, Qt::LeftButton, {},
                              file->actionGeometry(frame->switchOperatorAction()).center());
        });
        pick.start(10);
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        ASSERT_TRUE(
            waitFor([&] { return answers.allAnswered() && !visibleSignInBox(); }, kAnswerMs));
    }

    // The 文件 menu the menu bar shows now.
    QMenu* fileMenu() const {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() && action->menu()->objectName() == QLatin1String("menuFile"))
                return action->menu();
        return nullptr;
    }

    QString operatorShown() const {
        auto* label = frame->statusBar()->findChild<QLabel*>(QStringLiteral("operatorLabel"));
        return label && label->isVisible() ? label->text() : QString();
    }

    QString storePath;
};

TEST_F(SignIn, WithoutAccountsNoBoxOpensAndEveryCommandIsThere) {
    BoxAnswers answers({[](SignInDialog* box) { box->done(QDialog::Rejected); }});
    ASSERT_NO_FATAL_FAILURE(startStation());
    EXPECT_EQ(answers.shown(), 0);
    EXPECT_EQ(operatorShown(), QString());
    QMenu* file = fileMenu();
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->actions().contains(frame->switchOperatorAction()));
    for (int id : {MainWindow::ID_PORT_SETTINGS, MainWindow::ID_DELETE_TUBES,
                   MainWindow::ID_METHOD_1, MainWindow::ID_METHOD_4})
        EXPECT_TRUE(frame->commandAction(id)->isEnabled()) << id;
    EXPECT_TRUE(frame->checkLimitsAction()->isEnabled());
    EXPECT_EQ(frame->auditAction(), nullptr); // 设置 > 审计记录 needs accounts
    EXPECT_EQ(unitView(0)->startButton()->toolTip(), QString());
    // Nobody signs in: the runs carry the computer's login name.
    EXPECT_EQ(frame->operatorSession()->operatorName(), QString());
}

TEST_F(SignIn, RefusalsStayInTheBoxWithoutTellingWhichNamesExist) {
    ASSERT_NO_FATAL_FAILURE(addAccounts());
    struct Case {
        QString userName;
        QString password;
        QString refusal;
    };
    const QString wrong = QStringLiteral("用户名或密码错误。");
    const Case cases[] = {
        {text(kZhang.userName), QStringLiteral("wrong-password"), wrong},
        {QStringLiteral("nobody"), QStringLiteral("wrong-password"), wrong},
        {QStringLiteral("nobody"), text(kZhang.password), wrong},
        // Only the one who typed an account's password learns it is closed.
        {text(kQian.userName), QStringLiteral("wrong-password"), wrong},
        {text(kQian.userName), text(kQian.password),
         QStringLiteral("该账户已停用，请与管理员联系。")},
        {text(kSun.userName), QStringLiteral("wrong-password"), wrong},
        {text(kSun.userName), text(kSun.password), QString()}, // begins with its lock, below
        {QString(), QStringLiteral("x"), QStringLiteral("请输入用户名和密码。")},
        {text(kZhang.userName), QString(), QStringLiteral("请输入用户名和密码。")},
    };
    BoxAnswers answers({[&](SignInDialog* box) {
        for (const Case& c : cases) {
            SCOPED_TRACE((c.userName + QLatin1Char('/') + c.password).toStdString());
            const QString refusal = signInWith(box, c.userName, c.password);
            ASSERT_TRUE(box->isVisible());
            if (c.refusal.isEmpty())
                EXPECT_TRUE(
                    refusal.startsWith(QStringLiteral("密码连续输错次数过多，该账户已锁定至")))
                    << refusal.toStdString();
            else
                EXPECT_EQ(refusal, c.refusal);
            // A password that was checked is gone from the box; the name stays.
            const bool checked = c.refusal != QStringLiteral("请输入用户名和密码。");
            EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->text(),
                      checked ? QString() : c.password);
            EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->text(),
                      c.userName);
            EXPECT_EQ(box->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->echoMode(),
                      QLineEdit::Password);
        }
        EXPECT_EQ(signInAs(box, kZhang, /*byEnter=*/true), QString());
    }});
    ASSERT_NO_FATAL_FAILURE(startStation());
    EXPECT_EQ(answers.shown(), 1);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(operatorShown(), statusOf(kZhang));
}

TEST_F(SignIn, CommandsFollowTheRolesOfWhoeverIsSignedIn) {
    ASSERT_NO_FATAL_FAILURE(addAccounts());
    ASSERT_NO_FATAL_FAILURE(startAs(kZhang));

    // 设置 > 审计记录 is there for everyone, clicked in the menu it opens the
    // history's events.
    QMenu* settings = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("menuSettings"))
            settings = action->menu();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(frame->auditAction());
    ASSERT_TRUE(settings->actions().contains(frame->auditAction()));
    QTimer pick;
    pick.callOnTimeout([&] {
        if (!settings->isVisible())
            return;
        pick.stop();
        QTest::mouseClick(settings, Qt::LeftButton, {},
                          settings->actionGeometry(frame->auditAction()).center());
    });
    pick.start(10);
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                      frame->menuBar()->actionGeometry(settings->menuAction()).center());
    AuditWindow* audit = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            audit = frame->findChild<AuditWindow*>();
            return audit && audit->isVisible() && !audit->isLoading();
        },
        kAnswerMs));
    EXPECT_GE(audit->findChild<QTableWidget*>(QStringLiteral("auditTable"))->rowCount(), 6);
    audit->close();

    ResultsWindow* results = frame->onResults();
    ASSERT_TRUE(results);
    auto* limsButton = results->findChild<QPushButton*>(QStringLiteral("limsButton"));
    ASSERT_TRUE(limsButton);
    const QString admin = QStringLiteral("需要管理员角色");
    const QString operatorRole = QStringLiteral("需要操作员角色");
    const QString reviewer = QStringLiteral("需要审核员角色");
    struct Case {
        Person person;
        QString adminRefusal;
        QString runRefusal;
        QString signRefusal;
    };
    const Case cases[] = {
        {kZhang, admin, QString(), reviewer},
        {kLi, QString(), operatorRole, reviewer},
        {kWang, admin, operatorRole, QString()},
        {kZhao, QString(), QString(), reviewer},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.person.userName);
        if (!first) {
            ASSERT_NO_FATAL_FAILURE(switchOperator(
                [&](SignInDialog* box) { EXPECT_EQ(signInAs(box, c.person), QString()); }));
        }
        first = false;
        EXPECT_EQ(operatorShown(), statusOf(c.person));
        QList<QAction*> adminCommands = {frame->commandAction(MainWindow::ID_PORT_SETTINGS),
                                         frame->commandAction(MainWindow::ID_DELETE_TUBES),
                                         frame->checkLimitsAction()};
        for (int id : {MainWindow::ID_METHOD_1, MainWindow::ID_METHOD_2, MainWindow::ID_METHOD_3,
                       MainWindow::ID_METHOD_4})
            adminCommands << frame->commandAction(id);
        for (QAction* command : adminCommands) {
            EXPECT_EQ(command->isEnabled(), c.adminRefusal.isEmpty())
                << command->text().toStdString();
            if (!c.adminRefusal.isEmpty()) {
                EXPECT_EQ(command->toolTip(), c.adminRefusal) << command->text().toStdString();
            }
        }
        EXPECT_EQ(limsButton->isEnabled(), c.adminRefusal.isEmpty());
        EXPECT_EQ(limsButton->toolTip(), c.adminRefusal);
        for (const char* name : {"reviewButton", "approveButton", "rejectButton"}) {
            auto* sign = results->findChild<QPushButton*>(QString::fromLatin1(name));
            ASSERT_TRUE(sign) << name;
            EXPECT_EQ(sign->isEnabled(), c.signRefusal.isEmpty()) << name;
            EXPECT_EQ(sign->toolTip(), c.signRefusal) << name;
        }
        for (int slot = 0; slot < 6; ++slot) {
            EXPECT_EQ(unitView(slot)->startButton()->toolTip(), c.runRefusal) << slot;
            if (!c.runRefusal.isEmpty()) {
                EXPECT_FALSE(unitView(slot)->startButton()->isEnabled()) << slot;
            }
        }
    }
    // 取消 keeps the one signed in.
    ASSERT_NO_FATAL_FAILURE(switchOperator([](SignInDialog* box) {
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
    }));
    EXPECT_EQ(operatorShown(), statusOf(kZhao));
}

// A setting changed at the station is an event of the store's history that
// names the person signed in; here the measuring method, picked from the menu.
TEST_F(SignIn, AMethodPickedFromTheMenuIsAnEventNamingWhoPickedIt) {
    ASSERT_NO_FATAL_FAILURE(addAccounts());
    ASSERT_NO_FATAL_FAILURE(startAs(kZhao));
    QMenu* settings = nullptr;
    for (QAction* action : frame->menuBar()->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("menuSettings"))
            settings = action->menu();
    ASSERT_TRUE(settings);
    QMenu* methods = settings->findChild<QMenu*>(QStringLiteral("menuMethods"));
    ASSERT_TRUE(methods);
    QAction* second = frame->commandAction(MainWindow::ID_METHOD_2);
    // 设置, then 测定方法, then its second method, each clicked once shown.
    QTimer pick;
    pick.callOnTimeout([&] {
        if (methods->isVisible()) {
            pick.stop();
            QTest::mouseClick(methods, Qt::LeftButton, {},
                              methods->actionGeometry(second).center());
        } else if (settings->isVisible() && !methods->isVisible()) {
            QTest::mouseClick(settings, Qt::LeftButton, {},
                              settings->actionGeometry(methods->menuAction()).center());
        }
    });
    pick.start(20);
    QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                      frame->menuBar()->actionGeometry(settings->menuAction()).center());
    ASSERT_TRUE(waitFor([&] { return second->isChecked(); }, kAnswerMs));
    auto* recorder = frame->findChild<ResultsRecorder*>();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->flush(30000));

    ResultsStore store;
    QString error;
    ASSERT_TRUE(store.open(*StoreLocation::parse(storePath, &error), &error));
    EventFilter settingsOnly;
    settingsOnly.actions = {ChainEvent::kSetting};
    std::vector<ChainEvent> events;
    ASSERT_TRUE(store.selectEvents(
        settingsOnly,
        [&](const ChainEvent& e) {
            events.push_back(e);
            return true;
        },
        &error));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subject, QStringLiteral("Settings/CheckMode"));
    EXPECT_EQ(events[0].oldValue, QStringLiteral("1"));
    EXPECT_EQ(events[0].newValue, QStringLiteral("2"));
    EXPECT_EQ(events[0].userName, text(kZhao.userName));
    EXPECT_EQ(events[0].fullName, text(kZhao.fullName));
    EXPECT_TRUE(store.verify(&error).whole);
}

TEST_F(SignIn, TheIdleLockLetsTheRunGoOnAndOpensForAnotherPerson) {
    ASSERT_NO_FATAL_FAILURE(addAccounts());
    BoxAnswers answers({[&](SignInDialog* box) { EXPECT_EQ(signInAs(box, kZhang), QString()); }});
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    OperatorSession* session = frame->operatorSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->idleInterval(), std::chrono::minutes(10));

    // zhang starts a run on unit 3.
    UnitView* unit = unitView(2);
    ASSERT_TRUE(startByHand(unit));
    EXPECT_EQ(readLine(6, 1000), QByteArray::fromHex("FFFE02030203"));
    deliver(QByteArray::fromHex("FFFE0203"));

    // Input keeps the station open; a short idle time, then nothing: locked.
    session->setIdleInterval(std::chrono::milliseconds(1500));
    for (int i = 0; i < 4; ++i) {
        QTest::mouseMove(unit->logList()->viewport(), QPoint(5 + i, 5));
        const QDeadlineTimer pause(300);
        waitFor([&] { return pause.hasExpired(); }, 1000);
        ASSERT_FALSE(session->isLocked()) << i;
    }
    ASSERT_TRUE(waitFor([&] { return session->isLocked(); }, 5000));
    QPointer<SignInDialog> lockBox = visibleSignInBox();
    ASSERT_TRUE(lockBox);
    EXPECT_TRUE(lockBox->isModal());
    EXPECT_FALSE(lockBox->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isVisible());
    EXPECT_EQ(lockBox->findChild<QLineEdit*>(QStringLiteral("userNameEdit"))->text(),
              text(kZhang.userName));
    EXPECT_EQ(operatorShown(), statusOf(kZhang) + QStringLiteral("（已锁定）"));
    // Escape does not open it.
    QTest::keyClick(lockBox, Qt::Key_Escape);
    EXPECT_TRUE(lockBox && lockBox->isVisible());

    // Behind the lock the run goes to its result, and it is recorded as zhang's.
    const QByteArray result = QByteArray::fromHex("F0E0030301") + [] {
        QByteArray t(4, 0);
        const auto bytes = encodeTime(140.0f);
        std::copy(bytes.begin(), bytes.end(), t.begin());
        return t;
    }();
    deliver(result);
    QByteArray sent;
    EXPECT_TRUE(waitFor([&] {
        sent += readLine(4, 50);
        return sent.endsWith(QByteArray::fromHex("FFFE0303"));
    }));
    EXPECT_EQ(unit->logLines().value(0), QStringLiteral("平均时间: 140.00s"));
    auto* recorder = frame->findChild<ResultsRecorder*>();
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->flush(30000));
    std::vector<RunRecord> runs = storedRuns(storePath);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].operatorName, text(kZhang.userName));
    EXPECT_TRUE(session->isLocked());

    // A refusal keeps it locked; li opens it and is signed in from now on.
    EXPECT_EQ(signInWith(lockBox, text(kZhang.userName), QStringLiteral("wrong")),
              QStringLiteral("用户名或密码错误。"));
    EXPECT_TRUE(session->isLocked());
    EXPECT_EQ(signInAs(lockBox, kZhao), QString());
    ASSERT_TRUE(waitFor([&] { return !session->isLocked(); }));
    EXPECT_EQ(operatorShown(), statusOf(kZhao));

    // zhao's own run carries zhao's name, though zhang is back when it ends.
    ASSERT_TRUE(startByHand(unit));
    EXPECT_EQ(readLine(6, 1000), QByteArray::fromHex("FFFE02030203"));
    deliver(QByteArray::fromHex("FFFE0203"));
    ASSERT_NO_FATAL_FAILURE(
        switchOperator([&](SignInDialog* box) { EXPECT_EQ(signInAs(box, kZhang), QString()); }));
    EXPECT_EQ(operatorShown(), statusOf(kZhang));
    deliver(result);
    sent.clear();
    EXPECT_TRUE(waitFor([&] {
        sent += readLine(4, 50);
        return sent.endsWith(QByteArray::fromHex("FFFE0303"));
    }));
    ASSERT_TRUE(recorder->flush(30000));
    runs = storedRuns(storePath);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].operatorName, text(kZhao.userName));
    EXPECT_TRUE(answers.allAnswered());
}

// The parameter dialog zhang left open behind the lock is not li's to fill
// in: it closes as its Cancel would when li opens the lock, but not when
// zhang does.
TEST_F(SignIn, ADialogLeftOpenBehindTheLockIsClosedForAnotherPerson) {
    ASSERT_NO_FATAL_FAILURE(addAccounts());
    BoxAnswers start({[&](SignInDialog* box) { EXPECT_EQ(signInAs(box, kZhang), QString()); }});
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    OperatorSession* session = frame->operatorSession();
    UnitView* unit = unitView(0);
    for (const Person& next : {kZhang, kZhao}) {
        SCOPED_TRACE(next.userName);
        session->setIdleInterval(std::chrono::milliseconds(300));
        bool parametersOpenAfterUnlock = false;
        // Everything happens inside the parameter dialog's own loop.
        BoxAnswers unlock({[&](SignInDialog* box) {
            EXPECT_EQ(signInAs(box, next), QString());
            auto* dialog = frame->findChild<TestParametersDialog*>();
            parametersOpenAfterUnlock = dialog && dialog->isVisible();
            // The dialog is answered here in any case, so the click returns.
            if (dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                                  Qt::LeftButton);
        }});
        QTest::mouseClick(unit->startButton(), Qt::LeftButton);
        EXPECT_TRUE(unlock.allAnswered());
        EXPECT_EQ(parametersOpenAfterUnlock, next.userName == kZhang.userName);
        EXPECT_FALSE(unit->unit().isRunAsked());
        EXPECT_EQ(operatorShown(), statusOf(next));
    }
}

TEST_F(SignIn, AStoreThatCannotBeReachedAtTheStartIsSaidAndTriedAgain) {
    // A store in a folder that is not there yet cannot be opened.
    const QString folder = dir.filePath(QStringLiteral("later"));
    qputenv("ZELV_RESULTS_DB", QDir(folder).filePath(kDefaultStoreFile).toLocal8Bit());
    QStringList seen;
    QTimer answer;
    answer.callOnTimeout([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QLatin1String("storeUnreachableBox"))
            return;
        seen << box->text();
        // Still not there the first time; there the second.
        if (seen.size() == 2)
            QDir().mkpath(folder);
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("retryButton")),
                          Qt::LeftButton);
    });
    answer.start(10);
    startStation();
    qunsetenv("ZELV_RESULTS_DB");
    ASSERT_TRUE(frame);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("无法连接结果库 %1").arg(folder)))
        << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains(QStringLiteral("按“重试”，或按“退出”")));
    // The store, there at last, has no accounts: nobody signs in.
    EXPECT_EQ(operatorShown(), QString());
    EXPECT_TRUE(frame->isVisible());
}

TEST(IdleLockMinutes, TheProfileGivesAWholeNumberFromZeroElseTen) {
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("profile"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("profile"));
    StationSettings settings;
    settings.setProfileCompany(QStringLiteral("zelv-idle-test"));
    const std::pair<QString, int> cases[] = {
        {QString(), 10},
        {QStringLiteral("0"), 0},
        {QStringLiteral("5"), 5},
        {QStringLiteral(" 7 "), 7},
        {QStringLiteral("-1"), 10},
        {QStringLiteral("ten"), 10},
        {QStringLiteral("2.5"), 10},
        {QStringLiteral("99999999"), 35000},
    };
    for (const auto& [value, minutes] : cases) {
        settings.setProfileValue(OperatorSession::kIdleLockKey, value);
        EXPECT_EQ(idleLockMinutes(settings), minutes) << value.toStdString();
    }
}
