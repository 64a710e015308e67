// 退出 in the sign-in box at the start ends the program the orderly way, as
// a request from outside would: the window is never shown and the main loop
// is not to start. A program of its own, as the end cannot be taken back.
#include "StationFixture.h"

#include "core/accounts/Accounts.h"
#include "core/results/ResultsStore.h"
#include "ui/SignInDialog.h"
#include "ui/Startup.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using SignInQuit = StationFixture;

TEST_F(SignInQuit, QuitInTheBoxEndsTheProgramWithoutShowingTheStation) {
    qunsetenv("ZELV_RESULTS_DB");
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(
            store.open(*StoreLocation::parse(dir.filePath(kDefaultStoreFile), &error), &error));
        ASSERT_TRUE(Accounts(store)
                        .add(std::nullopt, QStringLiteral("li"), QStringLiteral("李四"),
                             Role::Admin, "li-secret-1")
                        .ok());
    }
    bool answered = false;
    QTimer answer;
    answer.callOnTimeout([&] {
        auto* box = qobject_cast<SignInDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        answered = true;
        auto* quit = box->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        EXPECT_EQ(quit->text(), QStringLiteral("退出"));
        QTest::mouseClick(quit, Qt::LeftButton);
    });
    answer.start(10);
    frame = initInstance(*app);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(endRequested());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->isVisible());
}
