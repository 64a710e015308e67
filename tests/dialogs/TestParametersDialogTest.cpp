#include "ui/TestParametersDialog.h"
#include "core/unit/TestParameters.h"
#include "core/text/Gbk.h"
#include "ui/MessageBox.h"
#include "core/settings/TubeList.h"
#include "core/settings/StationSettings.h"
#include "core/unit/Report.h"
#include "core/unit/UnitRecord.h"
#include "ui/UpDownControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
struct Message {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

// The unit's parameter fields, compared as a whole.
struct Params {
    int mode, sample, tube;
    float weight, blank;
    int measure, preheat;
    bool operator==(const Params&) const = default;
};
Params of(const UnitRecord& u) {
    return {u.m_mode,      u.m_sampleNo,     u.m_tubeNo,      u.m_sampleWeight,
            u.m_blankTime, u.m_measureCount, u.m_preheatCount};
}

using Tubes = std::vector<std::pair<QString, float>>;
Tubes of(const TubeList& list) {
    Tubes out;
    for (const TubeRecord& r : list.records())
        out.emplace_back(TubeList::textOf(r), r.fBlankTime);
    return out;
}

QLineEdit* edit(QWidget& d, const char* name) {
    return d.findChild<QLineEdit*>(QLatin1String(name));
}
QComboBox* tubeBox(QWidget& d) {
    return d.findChild<QComboBox*>(QStringLiteral("tubeBox"));
}
QRadioButton* radio(QWidget& d, const char* name) {
    return d.findChild<QRadioButton*>(QLatin1String(name));
}

// Chooses an entry of the tube list as the operator does with the mouse.
void choose(QWidget& d, const QString& text) {
    QComboBox* box = tubeBox(d);
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}
// Types into the tube box's edit part, one key per character (Chinese ones
// too, as an input method delivers them).
void type(QWidget& d, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(tubeBox(d)->lineEdit(), &press);
    }
}

// Runs the event loop until the condition holds or two seconds have passed.
bool waitFor(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(2000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The named control that holds the focus (or holds the widget that does).
QString focusName(QWidget& d) {
    for (QWidget* w = d.focusWidget(); w && w != &d; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            return w->objectName();
    }
    return {};
}

class TestParametersDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMessageBoxHook(
            [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
                messages.push_back({caption, text, icon});
            });
        unit.m_unitIndex = 0;
        unit.m_sampleNo = 0;
        unit.m_sampleWeight = 0.13f; // the default of method 2
        // In the order first entered; the box shows them sorted.
        tubes.storeBlankTime(QStringLiteral("7"), 90.0f);
        tubes.storeBlankTime(QStringLiteral("12"), 100.5f);
        tubes.storeBlankTime(QStringLiteral("A1"), 80.25f);
        tubes.storeBlankTime(QStringLiteral("a0"), 70.0f);
    }
    void TearDown() override { setMessageBoxHook({}); }

    QStringList texts(QWidget& d) {
        QStringList out;
        for (int i = 0; i < tubeBox(d)->count(); ++i)
            out << tubeBox(d)->itemText(i);
        return out;
    }

    UnitRecord unit;
    TubeList tubes;
    std::vector<Message> messages;
};

TEST_F(TestParametersDialogTest, FreshUnitShowsItsDefaults) {
    TestParametersDialog d(unit, tubes);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("设置测试参数"));
    EXPECT_TRUE(radio(d, "sampleModeButton")->isChecked());
    EXPECT_FALSE(radio(d, "blankModeButton")->isChecked());
    EXPECT_EQ(edit(d, "sampleNoEdit")->text(), QStringLiteral("00000000"));
    EXPECT_EQ(edit(d, "weightEdit")->text(), QStringLiteral("0.13"));
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(d, "timedCountEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QString());
    for (const char* id : {"sampleNoEdit", "blankTimeEdit", "weightEdit"})
        EXPECT_TRUE(edit(d, id)->isEnabled()) << id;
    // No entry begins with "0": nothing chosen, the box is empty.
    EXPECT_EQ(tubeBox(d)->currentIndex(), -1);
    EXPECT_EQ(tubeBox(d)->currentText(), QString());
    EXPECT_EQ(texts(d), (QStringList{"12", "7", "a0", "A1"}));
    EXPECT_EQ(focusName(d), QStringLiteral("tubeBox"));
    EXPECT_TRUE(messages.empty());

    const auto* spin1 = d.findChild<UpDownControl*>(QStringLiteral("warmupCountSpin"));
    const auto* spin2 = d.findChild<UpDownControl*>(QStringLiteral("timedCountSpin"));
    ASSERT_TRUE(spin1 && spin2);
    EXPECT_EQ(std::pair(spin1->lower(), spin1->upper()), std::pair(0, 5));
    EXPECT_EQ(std::pair(spin2->lower(), spin2->upper()), std::pair(1, 5));
}

TEST_F(TestParametersDialogTest, OpensOnTheFirstSortedEntryBeginningWithTheUnitsTube) {
    tubes.storeBlankTime(QStringLiteral("120"), 50.0f); // listed before "12" sorts
    unit.m_tubeNo = 12;
    unit.m_sampleNo = 12;
    unit.m_mode = 1;
    unit.m_preheatCount = 0;
    unit.m_measureCount = 5;
    unit.m_sampleWeight = 0.5f;
    TestParametersDialog d(unit, tubes);
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("12"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("100.50"));
    EXPECT_EQ(edit(d, "sampleNoEdit")->text(), QStringLiteral("00000012"));
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("0"));
    EXPECT_EQ(edit(d, "timedCountEdit")->text(), QStringLiteral("5"));
    EXPECT_EQ(edit(d, "weightEdit")->text(), QStringLiteral("0.5"));

    // A tube 0 finds an entry that begins with "0".
    UnitRecord fresh;
    tubes.storeBlankTime(QStringLiteral("05"), 95.3f);
    TestParametersDialog d0(fresh, tubes);
    EXPECT_EQ(tubeBox(d0)->currentText(), QStringLiteral("05"));
    EXPECT_EQ(edit(d0, "blankTimeEdit")->text(), QStringLiteral("95.30"));
}

TEST_F(TestParametersDialogTest, BlankRunUnitOpensWithSampleFieldsDisabled) {
    unit.m_mode = 0;
    unit.m_sampleWeight = 0.125f;
    TestParametersDialog d(unit, tubes);
    EXPECT_TRUE(radio(d, "blankModeButton")->isChecked());
    for (const char* id : {"sampleNoEdit", "blankTimeEdit", "weightEdit"})
        EXPECT_FALSE(edit(d, id)->isEnabled()) << id;
    // The weight keeps the fixed-point text; the field exchange skips it.
    EXPECT_EQ(edit(d, "weightEdit")->text(), QStringLiteral("0.1250"));
}

TEST_F(TestParametersDialogTest, ChoosingAListedTubeFillsItsBlankTimeTypingDoesNot) {
    TestParametersDialog d(unit, tubes);
    type(d, QStringLiteral("12"));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("12"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QString()) << "a typed tube is not looked up";

    choose(d, QStringLiteral("7"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("90.00"));
    choose(d, QStringLiteral("A1"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("80.25"));

    // Typing after a choice leaves the list without a selection: the blank
    // time shown stays, and the old entry is not looked up again over a
    // value the operator has corrected.
    edit(d, "blankTimeEdit")->setText(QStringLiteral("81"));
    type(d, QStringLiteral("2"));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("A12"));
    EXPECT_EQ(tubeBox(d)->currentIndex(), -1);
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("81"));
}

TEST_F(TestParametersDialogTest, TubeBoxTakesAtMostThreeBytesOfCodePage936) {
    TestParametersDialog d(unit, tubes);
    type(d, QStringLiteral("1234"));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("123"));

    tubeBox(d)->setEditText(QString());
    type(d, QStringLiteral("粘度"));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("粘"));
    type(d, QStringLiteral("AB"));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("粘A"));
}

TEST_F(TestParametersDialogTest, RefusalsShowTheirMessageFocusTheFieldAndWriteNothing) {
    const QString intRange = QStringLiteral("“请填入一个在%1和%2之间的整数。”");
    const QString tooLong = QStringLiteral("“请填入不多于8个的字符。”");
    const QString weightRange = QStringLiteral("“请填入一个在0和10之间的数字。”");
    struct Case {
        const char* what;
        std::function<void(TestParametersDialog&)> edit;
        QString message;
        const char* focus;
    } cases[] = {
        {"no tube", [](TestParametersDialog& d) { tubeBox(d)->setEditText({}); },
         QStringLiteral("粘度管号不能为空!"), "tubeBox"},
        {"no blank time in a sample run", [](TestParametersDialog& d) { edit(d, "blankTimeEdit")->clear(); },
         QStringLiteral("样品模式下空白时间不能为空!"), "blankTimeEdit"},
        {"weight not a number", [](TestParametersDialog& d) { edit(d, "weightEdit")->setText("0.1g"); },
         QStringLiteral("请键入一个数。"), "weightEdit"},
        {"weight empty", [](TestParametersDialog& d) { edit(d, "weightEdit")->clear(); },
         QStringLiteral("请键入一个数。"), "weightEdit"},
        {"weight above 10", [](TestParametersDialog& d) { edit(d, "weightEdit")->setText("10.5"); }, weightRange,
         "weightEdit"},
        {"weight below 0", [](TestParametersDialog& d) { edit(d, "weightEdit")->setText("-0.01"); }, weightRange,
         "weightEdit"},
        {"weight overflowing", [](TestParametersDialog& d) { edit(d, "weightEdit")->setText("1e999"); }, weightRange,
         "weightEdit"},
        {"warm-up not an integer", [](TestParametersDialog& d) { edit(d, "warmupCountEdit")->setText("2.0"); },
         QStringLiteral("请键入一个整数。"), "warmupCountEdit"},
        {"warm-up empty", [](TestParametersDialog& d) { edit(d, "warmupCountEdit")->clear(); },
         QStringLiteral("请键入一个整数。"), "warmupCountEdit"},
        {"warm-up 6", [](TestParametersDialog& d) { edit(d, "warmupCountEdit")->setText("6"); }, intRange.arg(0).arg(5),
         "warmupCountEdit"},
        {"timed runs 0", [](TestParametersDialog& d) { edit(d, "timedCountEdit")->setText("0"); }, intRange.arg(1).arg(5),
         "timedCountEdit"},
        {"timed runs 6", [](TestParametersDialog& d) { edit(d, "timedCountEdit")->setText("6"); }, intRange.arg(1).arg(5),
         "timedCountEdit"},
        {"timed runs beyond 32 bits", [](TestParametersDialog& d) { edit(d, "timedCountEdit")->setText("4294967297"); },
         intRange.arg(1).arg(5), "timedCountEdit"},
        {"sample number of 9 characters", [](TestParametersDialog& d) { edit(d, "sampleNoEdit")->setText("123456789"); },
         tooLong, "sampleNoEdit"},
        {"blank time of 9 characters", [](TestParametersDialog& d) { edit(d, "blankTimeEdit")->setText("100.00001"); },
         tooLong, "blankTimeEdit"},
        // The field checks run in their fixed order, before the dialog's own.
        {"weight before warm-up",
         [](TestParametersDialog& d) {
             edit(d, "weightEdit")->setText("x");
             edit(d, "warmupCountEdit")->setText("9");
         },
         QStringLiteral("请键入一个数。"), "weightEdit"},
        {"field check before the empty tube",
         [](TestParametersDialog& d) {
             tubeBox(d)->setEditText({});
             edit(d, "timedCountEdit")->setText("0");
         },
         intRange.arg(1).arg(5), "timedCountEdit"},
        // A sample run on a blank time of 0 or below would compute an
        // infinite or negative relative viscosity.
        {"blank time 0", [](TestParametersDialog& d) { edit(d, "blankTimeEdit")->setText("0.00"); },
         kBlankTimeNotPositive, "blankTimeEdit"},
        {"blank time below 0", [](TestParametersDialog& d) { edit(d, "blankTimeEdit")->setText("-.5"); },
         kBlankTimeNotPositive, "blankTimeEdit"},
        {"blank time without a number", [](TestParametersDialog& d) { edit(d, "blankTimeEdit")->setText("abc"); },
         kBlankTimeNotPositive, "blankTimeEdit"},
    };
    const Params before = of(unit);
    const Tubes tubesBefore = of(tubes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        TestParametersDialog d(unit, tubes);
        type(d, QStringLiteral("5"));
        edit(d, "blankTimeEdit")->setText(QStringLiteral("100"));
        c.edit(d);
        d.onOK();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].caption, QStringLiteral("ZELV"));
        EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
        EXPECT_EQ(focusName(d), QLatin1String(c.focus));
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(of(unit), before);
        EXPECT_EQ(of(tubes), tubesBefore);
    }
}

TEST_F(TestParametersDialogTest, OkWritesTheUnitAndAddsANewTubeAtTheTail) {
    unit.m_unitIndex = 2;
    unit.m_sampleNo = 2;
    TestParametersDialog d(unit, tubes);
    type(d, QStringLiteral("15"));
    edit(d, "sampleNoEdit")->setText(QStringLiteral("00000042"));
    edit(d, "blankTimeEdit")->setText(QStringLiteral(" 101.25"));
    edit(d, "weightEdit")->setText(QStringLiteral(" 10 ")); // the upper bound passes
    edit(d, "warmupCountEdit")->setText(QStringLiteral("0"));    // no warm-up run passes
    edit(d, "timedCountEdit")->setText(QStringLiteral("4"));
    d.onOK();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(of(unit), (Params{1, 42, 15, 10.0f, 101.25f, 4, 0}));
    Tubes expected = {{"7", 90.0f}, {"12", 100.5f}, {"A1", 80.25f}, {"a0", 70.0f}, {"15", 101.25f}};
    EXPECT_EQ(of(tubes), expected);

    // The next OK with the same tube updates that record in place.
    TestParametersDialog again(unit, tubes);
    EXPECT_EQ(tubeBox(again)->currentText(), QStringLiteral("15"));
    EXPECT_EQ(edit(again, "blankTimeEdit")->text(), QStringLiteral("101.25"));
    edit(again, "blankTimeEdit")->setText(QStringLiteral("99"));
    again.onOK();
    expected.back().second = 99.0f;
    EXPECT_EQ(of(tubes), expected);
    EXPECT_EQ(unit.m_blankTime, 99.0f);
}

TEST_F(TestParametersDialogTest, OkTakesTheLeadingNumbersOfTheTexts) {
    struct Case {
        QString tube, sample, blank;
        int tubeNo, sampleNo;
        float blankTime;
    } cases[] = {
        {"7a", "00000012", "12.5s", 7, 12, 12.5f},
        {"A1", "", "3abc", 0, 0, 3.0f},
        {" 3", "7", "+1e2", 3, 7, 100.0f},
        {"-4", "99999999", ".5", -4, 99999999, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tube.toStdString());
        TestParametersDialog d(unit, tubes);
        tubeBox(d)->setEditText(c.tube);
        edit(d, "sampleNoEdit")->setText(c.sample);
        edit(d, "blankTimeEdit")->setText(c.blank);
        d.onOK();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(unit.m_tubeNo, c.tubeNo);
        EXPECT_EQ(unit.m_sampleNo, c.sampleNo);
        EXPECT_EQ(unit.m_blankTime, c.blankTime);
        const TubeRecord* stored = tubes.find(c.tube);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->fBlankTime, c.blankTime);
    }
}

TEST_F(TestParametersDialogTest, BlankRunClearsTheFieldsAndNeedsNoBlankTime) {
    TestParametersDialog d(unit, tubes);
    choose(d, QStringLiteral("12"));
    edit(d, "weightEdit")->setText(QStringLiteral("0.7"));
    radio(d, "blankModeButton")->click();
    for (const char* id : {"sampleNoEdit", "blankTimeEdit", "weightEdit"}) {
        EXPECT_FALSE(edit(d, id)->isEnabled()) << id;
        EXPECT_EQ(edit(d, id)->text(), QString()) << id;
    }
    EXPECT_EQ(tubeBox(d)->currentText(), QString());
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(d, "timedCountEdit")->text(), QStringLiteral("5"));

    // Not read from its field in a blank run, the weight stays the unit's.
    edit(d, "weightEdit")->setText(QStringLiteral("junk"));
    type(d, QStringLiteral("9"));
    d.onOK();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(of(unit), (Params{0, 0, 9, 0.13f, 0.0f, 5, 2}));
    // The blank run's own result enters the tube; confirming stores nothing.
    EXPECT_EQ(tubes.find(QStringLiteral("9")), nullptr);
}

TEST_F(TestParametersDialogTest, BlankRunWithAListedTubeWritesItsBlankTimeBack) {
    unit.m_mode = 0;
    TestParametersDialog d(unit, tubes);
    choose(d, QStringLiteral("12"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("100.50"));
    const Tubes before = of(tubes);
    d.onOK();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(unit.m_blankTime, 100.5f);
    EXPECT_EQ(of(tubes), before);
}

TEST_F(TestParametersDialogTest, SampleRunRestoresTheSampleDefaultsOfTheUnitNumber) {
    unit.m_mode = 0;
    unit.m_unitIndex = 2;
    TestParametersDialog d(unit, tubes);
    edit(d, "warmupCountEdit")->setText(QStringLiteral("4"));
    radio(d, "sampleModeButton")->click();
    for (const char* id : {"sampleNoEdit", "blankTimeEdit", "weightEdit"})
        EXPECT_TRUE(edit(d, id)->isEnabled()) << id;
    EXPECT_EQ(edit(d, "sampleNoEdit")->text(), QStringLiteral("00000003"));
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(d, "timedCountEdit")->text(), QStringLiteral("3"));
    EXPECT_EQ(edit(d, "weightEdit")->text(), QStringLiteral("0.13"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QString());
}

TEST_F(TestParametersDialogTest, SpinControlsStepWithinTheirRanges) {
    TestParametersDialog d(unit, tubes);
    auto* warmup = d.findChild<UpDownControl*>(QStringLiteral("warmupCountSpin"));
    auto* timed = d.findChild<UpDownControl*>(QStringLiteral("timedCountSpin"));
    struct Case {
        UpDownControl* spin;
        const char* field;
        QString before;
        int step;
        QString after;
    } cases[] = {
        {warmup, "warmupCountEdit", "2", +1, "3"}, {warmup, "warmupCountEdit", "5", +1, "5"},
        {warmup, "warmupCountEdit", "0", -1, "0"}, {timed, "timedCountEdit", "1", -1, "1"},
        {timed, "timedCountEdit", "4", +1, "5"},   {timed, "timedCountEdit", "9", -1, "5"},
    };
    for (const Case& c : cases) {
        edit(d, c.field)->setText(c.before);
        c.spin->step(c.step);
        EXPECT_EQ(edit(d, c.field)->text(), c.after)
            << c.field << " from " << c.before.toStdString();
    }
    // The arrow keys in the field step as well.
    edit(d, "warmupCountEdit")->setText(QStringLiteral("1"));
    QTest::keyClick(edit(d, "warmupCountEdit"), Qt::Key_Up);
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("2"));
    QTest::keyClick(edit(d, "warmupCountEdit"), Qt::Key_Down);
    QTest::keyClick(edit(d, "warmupCountEdit"), Qt::Key_Down);
    EXPECT_EQ(edit(d, "warmupCountEdit")->text(), QStringLiteral("0"));
}

TEST_F(TestParametersDialogTest, SampleWeightAndWarmupFieldsSelectTheirTextOnFocus) {
    TestParametersDialog d(unit, tubes);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // A click gives the focus without selecting anything by itself; these
    // fields select their whole text so that typing replaces it.
    for (const char* id : {"sampleNoEdit", "weightEdit", "warmupCountEdit"}) {
        QLineEdit* e = edit(d, id);
        e->deselect();
        e->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(waitFor([e] { return e->selectedText() == e->text(); })) << id;
    }
    QLineEdit* timed = edit(d, "timedCountEdit");
    timed->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(timed->selectedText(), QString());
}

TEST_F(TestParametersDialogTest, ModalOkAndCancelThroughTheButtons) {
    {
        TestParametersDialog d(unit, tubes);
        QTimer::singleShot(0, &d, [&d] {
            type(d, QStringLiteral("33"));
            edit(d, "blankTimeEdit")->setText(QStringLiteral("120.5"));
            d.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        });
        EXPECT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_EQ(unit.m_tubeNo, 33);
        EXPECT_EQ(unit.m_blankTime, 120.5f);
    }
    const Params before = of(unit);
    const Tubes tubesBefore = of(tubes);
    for (bool escape : {false, true}) {
        TestParametersDialog d(unit, tubes);
        QTimer::singleShot(0, &d, [&d, escape] {
            choose(d, QStringLiteral("7"));
            edit(d, "blankTimeEdit")->setText(QStringLiteral("1"));
            edit(d, "timedCountEdit")->setText(QStringLiteral("5"));
            radio(d, "blankModeButton")->click();
            if (escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        });
        EXPECT_EQ(d.exec(), QDialog::Rejected);
        EXPECT_EQ(of(unit), before);
        EXPECT_EQ(of(tubes), tubesBefore);
    }
}

// The keyboard as the operator has it: keys go to the widget with the focus.
void keys(const QString& text) {
    QTest::keyClicks(QApplication::focusWidget(), text);
}
void key(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

// The station's own tube file and settings, in a folder of the test's own.
class TubeFileTest : public TestParametersDialogTest {
protected:
    void SetUp() override {
        TestParametersDialogTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_dir.filePath("profile"));
        m_app.setTubeFileFolder(m_dir.path());
        m_app.setProfileCompany(QStringLiteral("樾川仪器有限公司测试"));
        m_app.setInstanceName(QStringLiteral("zelv-test-") +
                              QUuid::createUuid().toString(QUuid::Id128));
    }
    void writeTubeFile(const QByteArray& bytes) {
        QFile file(m_app.tubeFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QByteArray readTubeFile() {
        QFile file(m_app.tubeFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    StationSettings m_app;
};

// Tube 8 is stored at 90.0 s. The operator types 95 as the blank time, then
// types 8 into the tube box and leaves the dialog: the box's own lookup of
// the typed text when editing ends must not put 90.00 over the typed 95.
TEST_F(TubeFileTest, TypedBlankTimeStaysWhenTheTypedTubeIsListed) {
    // "12" at 100.5, "8" at 90.0, "7" at 70.0, in the order first entered.
    const QByteArray file = QByteArray::fromHex("31320000 0000c942"
                                                "38000000 0000b442"
                                                "37000000 00008c42");
    const auto clickOk = [](TestParametersDialog& d) {
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    };
    struct Case {
        const char* how;
        std::function<void(TestParametersDialog&)> leave;
    } cases[] = {
        {"Enter", [](TestParametersDialog&) { key(Qt::Key_Return); }},
        {"Tab, then a click on 确定",
         [&](TestParametersDialog& d) {
             key(Qt::Key_Tab);
             EXPECT_EQ(focusName(d), QStringLiteral("sampleNoEdit"));
             EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("95"));
             clickOk(d);
         }},
        {"a click on 确定", clickOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        writeTubeFile(file);
        m_app.loadSettings();
        UnitRecord unit;
        unit.m_sampleWeight = 0.13f;
        TestParametersDialog d(unit, m_app.tubes);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));

        QTest::mouseClick(edit(d, "blankTimeEdit"), Qt::LeftButton);
        keys(QStringLiteral("95"));
        QTest::mouseClick(tubeBox(d)->lineEdit(), Qt::LeftButton);
        ASSERT_EQ(focusName(d), QStringLiteral("tubeBox"));
        keys(QStringLiteral("8"));
        c.leave(d);

        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("8")) << "the typed tube stays typed";
        EXPECT_EQ(unit.m_tubeNo, 8);
        EXPECT_EQ(unit.m_blankTime, 95.0f);
        EXPECT_TRUE(
            sampleReportBlock(unit, 1, 1).contains(toGbk(QStringLiteral("空白时间:  95.00s"))));

        m_app.saveSettings();
        // 95.0 as a little-endian single: 00 00 be 42.
        EXPECT_EQ(readTubeFile().toHex(' ').toStdString(), "31 32 00 00 00 00 c9 42 "
                                                           "38 00 00 00 00 00 be 42 "
                                                           "37 00 00 00 00 00 8c 42");
    }
}

// An entry chosen from the list still fills in its blank time over a typed
// one: with the arrow keys in the box, or in the opened list.
TEST_F(TestParametersDialogTest, ChoosingFromTheListWithTheKeyboardFillsTheBlankTime) {
    tubes.storeBlankTime(QStringLiteral("8"), 90.0f); // the box: 12, 7, 8, a0, A1
    TestParametersDialog d(unit, tubes);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(edit(d, "blankTimeEdit"), Qt::LeftButton);
    keys(QStringLiteral("95"));
    QTest::mouseClick(tubeBox(d)->lineEdit(), Qt::LeftButton);
    keys(QStringLiteral("8"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("95"));

    key(Qt::Key_Down); // from no entry to the first
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("12"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("100.50"));
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("8"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("90.00"));

    // Opened with F4; Up and Enter in the list choose "7".
    QAbstractItemView* list = tubeBox(d)->view();
    key(Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }));
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }));
    EXPECT_EQ(tubeBox(d)->currentText(), QStringLiteral("7"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("90.00"));
}

// A record with an empty tube number (a file written elsewhere) is an entry
// like any other when chosen, but is never looked up while none is chosen.
TEST_F(TestParametersDialogTest, NoChosenEntryLooksUpNothing) {
    tubes = TubeList::fromBytes(QByteArray::fromHex("00000000 0000a041"
                                                          "38000000 0000b442"));
    TestParametersDialog d(unit, tubes);
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QString());
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(edit(d, "blankTimeEdit"), Qt::LeftButton);
    keys(QStringLiteral("95"));
    QTest::mouseClick(tubeBox(d)->lineEdit(), Qt::LeftButton);
    keys(QStringLiteral("9"));
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("95"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("95"));

    key(Qt::Key_Down);
    EXPECT_EQ(tubeBox(d)->currentIndex(), 0);
    EXPECT_EQ(edit(d, "blankTimeEdit")->text(), QStringLiteral("20.00"));
}

// Tab enters the 空白/样品 group on the checked button, so a Space there
// never switches the mode; the arrow keys still reach the other button.
TEST_F(TestParametersDialogTest, TabEntersTheModeGroupOnTheCheckedButton) {
    struct Case {
        int mode;
        const char* checked;
        const char* other;
    } cases[] = {{0, "blankModeButton", "sampleModeButton"}, {1, "sampleModeButton", "blankModeButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        unit.m_mode = c.mode;
        TestParametersDialog d(unit, tubes);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(edit(d, "timedCountEdit"), Qt::LeftButton);
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), QLatin1String(c.checked));
        key(Qt::Key_Space);
        EXPECT_EQ(d.m_mode, c.mode);
        EXPECT_TRUE(d.findChild<QRadioButton*>(c.checked)->isChecked());
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), QStringLiteral("okButton"));
        key(Qt::Key_Backtab);
        EXPECT_EQ(focusName(d), QLatin1String(c.checked));

        // An arrow key moves to the other button and chooses it; Tab then
        // enters the group on that one.
        key(c.mode == 0 ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(focusName(d), QLatin1String(c.other));
        EXPECT_TRUE(d.findChild<QRadioButton*>(c.other)->isChecked());
        QTest::mouseClick(edit(d, "timedCountEdit"), Qt::LeftButton);
        key(Qt::Key_Tab);
        EXPECT_EQ(focusName(d), QLatin1String(c.other));
    }
}
} // namespace
