// 设置 > 语言 / Language: the operator switches the station between Chinese
// and English with the menu; the menus, titles, status bar and unit windows
// follow at once, the choice is kept in the profile, and the help command
// shows the guide of the language chosen.
#include "StationFixture.h"

#include "core/text/Language.h"
#include "ui/TextViewer.h"
#include "ui/UnitDocument.h"
#include "ui/UnitWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {
class LanguageMenu : public StationFixture {
protected:
    void TearDown() override {
        StationFixture::TearDown();
        // The other tests of this program run in the environment's language.
        installLanguage(Language::Chinese);
    }

    QMenu* topMenu(const QString& objectName) const {
        for (QAction* action : frame->menuBar()->actions())
            if (action->menu() && action->menu()->objectName() == objectName)
                return action->menu();
        return nullptr;
    }

    // Opens the first menu of `path` with a click on the menu bar, each
    // further one with a click on its entry once its parent is shown, and
    // clicks `target` in the last; true once it has been triggered.
    bool clickThrough(const QList<QMenu*>& path, QAction* target) {
        bool triggered = false;
        const auto connection =
            QObject::connect(target, &QAction::triggered, [&triggered] { triggered = true; });
        QTimer pick;
        pick.callOnTimeout([&] {
            for (qsizetype i = path.size() - 1; i >= 0; --i) {
                if (!path[i]->isVisible())
                    continue;
                QAction* next = i + 1 < path.size() ? path[i + 1]->menuAction() : target;
                if (i + 1 < path.size() && path[i + 1]->isVisible())
                    continue;
                QTest::mouseClick(path[i], Qt::LeftButton, {},
                                  path[i]->actionGeometry(next).center());
                return;
            }
        });
        pick.start(20);
        QTest::mouseClick(frame->menuBar(), Qt::LeftButton, {},
                          frame->menuBar()->actionGeometry(path.first()->menuAction()).center());
        const bool done = waitFor([&] { return triggered; }, 5000);
        pick.stop();
        QObject::disconnect(connection);
        // The menus close as after any choice before the next click.
        return done && waitFor([] { return !QApplication::activePopupWidget(); });
    }

    bool choose(const QString& language) {
        QMenu* settings = topMenu(QStringLiteral("menuSettings"));
        QMenu* languages = frame->languageMenu();
        if (!settings || !languages)
            return false;
        QAction* choice = languages->findChild<QAction*>(QStringLiteral("language_") + language);
        return choice && clickThrough({settings, languages}, choice);
    }

    QStringList menuTitles() const {
        QStringList titles;
        for (QAction* action : frame->menuBar()->actions())
            titles << action->text();
        return titles;
    }

    QString profileLanguage() const { return app->profileValue(kLanguageKey).toString(); }

    QString statusText(const char* name) const {
        auto* label = frame->statusBar()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

TextViewerWindow* openViewer() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<TextViewerWindow*>(window); viewer && viewer->isVisible())
            return viewer;
    return nullptr;
}
} // namespace

TEST_F(LanguageMenu, SwitchesTheStationToEnglishAndBackAtOnce) {
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    const QStringList chinese = {QStringLiteral("文件(&F)"), QStringLiteral("设置(&E)"),
                                 QStringLiteral("查看(&V)"), QStringLiteral("窗口(&W)"),
                                 QStringLiteral("帮助(&H)")};
    ASSERT_EQ(menuTitles(), chinese);
    ASSERT_TRUE(frame->languageMenu());
    // In Chinese the way to English is found by whoever reads English.
    EXPECT_EQ(frame->languageMenu()->title(), QStringLiteral("语言 / Language"));

    struct Case {
        QString choice;
        QString profile;
        QStringList menus;
        QString title;
        QString idle;
        QString capsLock;
        QString methodMenu;
        QString firstMethod;
        QString unitTitle;
        QString start;
        QString statusTip;
        QString languageMenu;
    };
    const Case cases[] = {
        {QStringLiteral("en"),
         QStringLiteral("en"),
         {QStringLiteral("&File"), QStringLiteral("S&ettings"), QStringLiteral("&View"),
          QStringLiteral("&Window"), QStringLiteral("&Help")},
         QStringLiteral("QDV-2 automatic viscometer: COM1"),
         QStringLiteral("Ready"),
         QStringLiteral("CAP"),
         QStringLiteral("Measuring method"),
         QStringLiteral("GB 1:1"),
         QStringLiteral("Unit 1"),
         QStringLiteral("Start"),
         QStringLiteral("Exit the application; prompts to save documents"),
         QStringLiteral("Language")},
        {QStringLiteral("zh_CN"), QStringLiteral("zh_CN"), chinese,
         QStringLiteral("QDV-2 型自动粘度测定仪:COM1"), QStringLiteral("就绪"),
         QStringLiteral("大写"), QStringLiteral("测定方法"), QStringLiteral("国标1:1"),
         QStringLiteral("测定单元1"), QStringLiteral("开始"),
         QStringLiteral("退出应用程序；提示保存文档"), QStringLiteral("语言 / Language")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        ASSERT_TRUE(choose(c.choice));
        EXPECT_EQ(profileLanguage(), c.profile);
        // The switch reaches every window through the event queue.
        QTRY_COMPARE(menuTitles(), c.menus);
        EXPECT_EQ(frame->windowTitle(), c.title);
        EXPECT_EQ(statusText("idleText"), c.idle);
        EXPECT_EQ(statusText("capsLockPane"), c.capsLock);
        QMenu* methods = frame->menuBar()->findChild<QMenu*>(QStringLiteral("menuMethods"));
        ASSERT_TRUE(methods);
        EXPECT_EQ(methods->title(), c.methodMenu);
        EXPECT_EQ(frame->commandAction(MainWindow::ID_METHOD_1)->text(), c.firstMethod);
        EXPECT_EQ(frame->commandAction(MainWindow::ID_APP_EXIT)->statusTip(), c.statusTip);
        EXPECT_EQ(frame->languageMenu()->title(), c.languageMenu);
        const auto windows = frame->workspace()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(windows.size(), 6);
        EXPECT_EQ(windows[0]->windowTitle(), c.unitTitle);
        EXPECT_EQ(unitView(0)->startButton()->text(), c.start);
        // Only the choice made is checked.
        for (QAction* choice : frame->languageMenu()->actions())
            EXPECT_EQ(choice->isChecked(),
                      choice->objectName() == QStringLiteral("language_") + c.choice)
                << choice->objectName().toStdString();
        // Under either title each unit keeps its column.
        frame->arrangeUnits();
        const int column = frame->workspace()->viewport()->width() / 6;
        for (int i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->geometry().left(), i * column) << "unit " << i + 1;
    }
}

// The help command shows the English guide under English, the Chinese one
// where the folder has no English guide, and the Chinese one under Chinese.
TEST_F(LanguageMenu, HelpShowsTheGuideOfTheLanguageChosen) {
    qunsetenv("ZELV_TEXT_VIEWER");
    const QString chineseGuide = QStringLiteral("一、概述\n本程序通过一根串口线控制仪器。\n");
    const QString englishGuide = QStringLiteral("1. Overview\nThe program controls the units.\n");
    const auto write = [&](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write(QStringLiteral("help.txt"), chineseGuide);
    write(QStringLiteral("help_en.txt"), englishGuide);
    ASSERT_NO_FATAL_FAILURE(startStationWithAllUnits());
    ASSERT_TRUE(topMenu(QStringLiteral("menuHelp")));
    QAction* helpFile = frame->commandAction(MainWindow::ID_HELP);

    const auto shown = [&]() -> QString {
        helpFile->trigger();
        TextViewerWindow* viewer = nullptr;
        if (!waitFor([&] { return (viewer = openViewer()) != nullptr; }))
            return QStringLiteral("<no viewer>");
        const QString text = viewer->text()->toPlainText();
        viewer->close();
        QCoreApplication::processEvents();
        return text;
    };

    ASSERT_TRUE(choose(QStringLiteral("en")));
    QTRY_COMPARE(helpFile->text(), QStringLiteral("&Help file"));
    EXPECT_EQ(shown(), englishGuide);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("help_en.txt"))));
    EXPECT_EQ(shown(), chineseGuide);
    write(QStringLiteral("help_en.txt"), englishGuide);
    ASSERT_TRUE(choose(QStringLiteral("zh_CN")));
    QTRY_COMPARE(helpFile->text(), QStringLiteral("帮助文件(&H)"));
    EXPECT_EQ(shown(), chineseGuide);
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].text.toStdString());
}
