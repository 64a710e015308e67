#include "ui/TubeDeletionDialog.h"
#include "core/settings/TubeList.h"
#include "ui/MessageBox.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

struct Box {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

class TubeDeletionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMessageBoxHook(
            [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
                m_boxes.push_back({caption, text, icon});
            });
    }
    void TearDown() override { setMessageBoxHook({}); }

    static TubeList makeTubes(const QStringList& texts) {
        TubeList list;
        float time = 1.0f;
        for (const QString& text : texts) {
            // Equal texts become separate records, as a file written elsewhere holds them.
            TubeList one;
            one.storeBlankTime(text, time++);
            list = TubeList::fromBytes(list.toBytes() + one.toBytes());
        }
        return list;
    }

    static void click(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    std::vector<Box> m_boxes;
};

struct Case {
    const char* name;
    QStringList tubes;
    QStringList shownAtOpen;
    // c<row> clicks an entry (a click toggles it), d presses 删除(&D);
    // the last step closes the dialog: ok, cancel, esc or close.
    QStringList steps;
    QStringList shownAtEnd;
    QStringList tubesAfter;
    int boxes;
};

TEST_F(TubeDeletionDialogTest, StrikingOutAndClosing) {
    const QString zhan = QStringLiteral("粘"), zhong = QStringLiteral("中");
    const QStringList mixed = {"3", zhong, "1", "A", zhan, "b", "2"};
    // Ascending GBK bytes: 粘 (D5B3) before 中 (D6D0), unlike their code points;
    // Latin letters without regard to case.
    const QStringList mixedSorted = {"1", "2", "3", "A", "b", zhan, zhong};
    const Case cases[] = {
        {"confirm without change", mixed, mixedSorted, {"ok"}, mixedSorted, mixed, 0},
        {"strike and cancel",
         mixed,
         mixedSorted,
         {"c0", "c5", "d", "cancel"},
         {"2", "3", "A", "b", zhong},
         mixed,
         0},
        {"strike and escape",
         mixed,
         mixedSorted,
         {"c6", "d", "esc"},
         {"1", "2", "3", "A", "b", zhan},
         mixed,
         0},
        {"strike and close box",
         mixed,
         mixedSorted,
         {"c1", "d", "close"},
         {"1", "3", "A", "b", zhan, zhong},
         mixed,
         0},
        {"strike some and confirm keeps the list's order",
         mixed,
         mixedSorted,
         {"c0", "c5", "d", "c0", "d", "ok"},
         {"3", "A", "b", zhong},
         {"3", zhong, "A", "b"},
         0},
        {"strike all and confirm", {"7", "8"}, {"7", "8"}, {"c0", "c1", "d", "ok"}, {}, {}, 0},
        {"one of two equal entries",
         {"7", "8", "7"},
         {"7", "7", "8"},
         {"c0", "d", "ok"},
         {"7", "8"},
         {"7", "8", "7"},
         0},
        {"both equal entries",
         {"7", "8", "7"},
         {"7", "7", "8"},
         {"c0", "c1", "d", "ok"},
         {"8"},
         {"8"},
         0},
        {"delete with nothing selected",
         {"7", "8"},
         {"7", "8"},
         {"d", "ok"},
         {"7", "8"},
         {"7", "8"},
         1},
        {"a second click deselects",
         {"7", "8"},
         {"7", "8"},
         {"c1", "c1", "d", "ok"},
         {"7", "8"},
         {"7", "8"},
         1},
        {"empty list", {}, {}, {"d", "ok"}, {}, {}, 1},
        // Numbers by their value, then the rest; "007" and "7" are one number.
        {"numbers by value",
         {"12", "5", "8", "A", "7", "007", "100"},
         {"5", "007", "7", "8", "12", "100", "A"},
         {"c4", "d", "ok"},
         {"5", "007", "7", "8", "100", "A"},
         {"5", "8", "A", "7", "007", "100"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        TubeList tubes = makeTubes(c.tubes);
        const QByteArray before = tubes.toBytes();
        TubeDeletionDialog dialog(tubes);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QListWidget*>("tubeList");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(dialog.entryTexts(), c.shownAtOpen);
        EXPECT_TRUE(list->selectedItems().isEmpty());

        for (const QString& step : c.steps) {
            if (step.startsWith('c')) {
                click(list, step.mid(1).toInt());
                continue;
            }
            if (step == "d") {
                QTest::mouseClick(dialog.findChild<QPushButton*>("strikeButton"), Qt::LeftButton);
                continue;
            }
            EXPECT_EQ(dialog.entryTexts(), c.shownAtEnd);
            if (step == "ok")
                QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
            else if (step == "cancel")
                QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
            else if (step == "esc")
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                dialog.close();
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), step == "ok" ? QDialog::Accepted : QDialog::Rejected);
        }

        EXPECT_EQ(tubes.texts(), c.tubesAfter);
        if (c.steps.last() != "ok") {
            EXPECT_EQ(tubes.toBytes(), before);
        }
        ASSERT_EQ(int(m_boxes.size()), c.boxes);
        for (const Box& box : m_boxes) {
            EXPECT_EQ(box.caption, "ZELV");
            EXPECT_EQ(box.text, QStringLiteral("没有选择粘度管号!"));
            EXPECT_EQ(box.icon, QMessageBox::Warning);
        }
    }
}

// Entries struck all over a long list, more separate runs of them than are
// taken out one by one: the others stay in their order, the entry that was
// at the top stays there, and confirming keeps exactly their records.
TEST_F(TubeDeletionDialogTest, StrikingScatteredEntriesOfALongList) {
    QStringList texts;
    for (int i = 0; i < 300; ++i)
        texts.append(QString::number((i * 7) % 300)); // not in sorted order
    TubeList tubes = makeTubes(texts);
    TubeDeletionDialog dialog(tubes);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto* list = dialog.findChild<QListWidget*>("tubeList");
    const QStringList shown = dialog.entryTexts();

    // Every third entry from the second on, chosen with the keyboard: the
    // arrow keys move, Space marks.
    QStringList staying;
    QTest::keyClick(list, Qt::Key_Home);
    for (int row = 0; row < shown.size(); ++row) {
        ASSERT_EQ(list->currentRow(), row);
        if (row % 3 == 1)
            QTest::keyClick(list, Qt::Key_Space);
        else
            staying.append(shown[row]);
        QTest::keyClick(list, Qt::Key_Down);
    }
    ASSERT_EQ(list->selectedItems().size(), 100);
    // Back up a little, so the top shows neither end of the list.
    for (int i = 0; i < 150; ++i)
        QTest::keyClick(list, Qt::Key_Up);
    const int topRow = list->indexAt(QPoint(0, 0)).row();
    ASSERT_GT(topRow, 0);
    const QString topText = shown[topRow + (topRow % 3 == 1 ? 1 : 0)];

    QTest::mouseClick(dialog.findChild<QPushButton*>("strikeButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.entryTexts(), staying);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // Once the list has been laid out again.
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->indexAt(QPoint(0, 0)).isValid(); }));
    EXPECT_EQ(list->indexAt(QPoint(0, 0)).data().toString(), topText);
    EXPECT_EQ(tubes.texts(), texts) << "nothing changes before 确定";

    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QStringList kept = texts;
    kept.removeIf([&](const QString& text) { return !staying.contains(text); });
    EXPECT_EQ(tubes.texts(), kept);
    EXPECT_TRUE(m_boxes.empty());
}

// As the main window runs it: modally, confirmed with the Enter key, which
// presses the default button.
TEST_F(TubeDeletionDialogTest, ModalRunConfirmedWithEnter) {
    TubeList tubes = makeTubes({"5", "4", "6"});
    TubeDeletionDialog dialog(tubes);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("删除粘度管号"));
    QTimer::singleShot(0, &dialog, [&dialog] {
        auto* list = dialog.findChild<QListWidget*>("tubeList");
        click(list, 0);
        QTest::mouseClick(dialog.findChild<QPushButton*>("strikeButton"), Qt::LeftButton);
        QTest::keyClick(list, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(tubes.texts(), QStringList({"5", "6"}));
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
