#include "ui/AboutDialog.h"
#include "ui/MessageBox.h"
#include "ui/PortSettingsDialog.h"
#include "core/text/Language.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// The six boxes in the order port, baud, data, stop, parity, flow.
const char* const kBoxes[] = {"portBox",  "baudBox",   "dataBitsBox",
                              "stopBitsBox", "parityBox", "flowControlBox"};

QComboBox* box(QWidget& d, const char* name) {
    return d.findChild<QComboBox*>(QLatin1String(name));
}

// What the six boxes show, in the order port, baud, data, stop, parity, flow.
QStringList shown(QWidget& d) {
    QStringList out;
    for (const char* name : kBoxes)
        out << box(d, name)->currentText();
    return out;
}

SerialChannel::LineSettings line4800() {
    SerialChannel::LineSettings s;
    s.baudRate = 4800;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 0;
    s.inXonXoff = false;
    return s;
}

TEST(PortSetDlg, ShowsTheLineInUseWithEveryBoxDisabled) {
    PortSettingsDialog first(line4800(), 1);
    EXPECT_EQ(first.windowTitle(), QStringLiteral("串口设置"));
    EXPECT_EQ(shown(first), (QStringList{"COM1", "4800", "8", "1", "无", "没有"}));
    for (const char* name : kBoxes)
        EXPECT_FALSE(box(first, name)->isEnabled()) << name;

    PortSettingsDialog second(line4800(), 2);
    EXPECT_EQ(shown(second), (QStringList{"COM2", "4800", "8", "1", "无", "没有"}));
}

TEST(PortSetDlg, ValuesOutsideTheListsShowEmptyBoxes) {
    SerialChannel::LineSettings odd;
    odd.baudRate = 110;
    odd.dataBits = 4;
    odd.parity = 5;
    odd.stopBits = 2;
    odd.inXonXoff = true;
    PortSettingsDialog d(odd, 5);
    EXPECT_EQ(shown(d), (QStringList{"", "", "", "2", "", "Xon/Xoff"}));
    // The items keep their resource order, which is the settings' codes.
    EXPECT_EQ(box(d, "parityBox")->itemText(3), QStringLiteral("标记"));
    EXPECT_EQ(box(d, "stopBitsBox")->itemText(1), QStringLiteral("1.5"));
    EXPECT_EQ(box(d, "baudBox")->count(), 10);
}

TEST(PortSetDlg, OkReadsTheBoxesBackCancelDoesNot) {
    PortSettingsDialog ok(line4800(), 2);
    ok.m_baud.clear();
    ok.m_port = -1;
    QTimer::singleShot(0, &ok, [&ok] { ok.findChild<QPushButton*>("okButton")->click(); });
    EXPECT_EQ(ok.exec(), QDialog::Accepted);
    EXPECT_EQ(ok.m_baud, QStringLiteral("4800"));
    EXPECT_EQ(ok.m_dataBits, QStringLiteral("8"));
    EXPECT_EQ(ok.m_port, 1);
    EXPECT_EQ(ok.m_parity, 0);
    EXPECT_EQ(ok.m_stopBits, 0);
    EXPECT_EQ(ok.m_flowControl, 0);

    PortSettingsDialog cancel(line4800(), 1);
    cancel.m_port = -1;
    QTimer::singleShot(0, &cancel, [&cancel] { QTest::keyClick(&cancel, Qt::Key_Escape); });
    EXPECT_EQ(cancel.exec(), QDialog::Rejected);
    EXPECT_EQ(cancel.m_port, -1);
}

TEST(AboutDlg, ShowsNameVersionMakerBuildDateAndClosesWithItsButton) {
    AboutDialog d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("关于 QDV-2型自动粘度测定仪"));
    QStringList texts;
    for (const QLabel* l : d.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("QDV-2型自动粘度测定仪 1.2 版")));
    EXPECT_TRUE(texts.contains(QStringLiteral("樾川仪器有限公司")));
    // The build date and nothing made up: no telephone or mail lines.
    EXPECT_TRUE(texts.filter(QRegularExpression(QStringLiteral("^构建日期：\\d{4}-\\d{2}-\\d{2}$")))
                    .size() == 1)
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.filter(QStringLiteral("电话")).isEmpty());
    EXPECT_TRUE(texts.filter(QStringLiteral("@")).isEmpty());
    const QLabel* icon = d.findChild<QLabel*>(QStringLiteral("staticIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>("okButton")->click(); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
}
// Qt's own buttons and dialogs read Chinese, as the rest of the program.
TEST(QtTexts, StandardButtonsAndFileDialogsAreChinese) {
    ASSERT_TRUE(installLanguage(Language::Chinese));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("ZELV"), QStringLiteral("x"),
                    QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        const auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
        ASSERT_TRUE(label) << name;
        EXPECT_FALSE(label->text().contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))))
            << name << ": " << label->text().toStdString();
    }
    const char* overwrite = "%1 already exists.\nDo you want to replace it?";
    EXPECT_NE(QCoreApplication::translate("QFileDialog", overwrite), QLatin1String(overwrite));
}

// In English Qt's own texts are English too, and Chinese again after a switch back.
TEST(QtTexts, StandardButtonsFollowASwitchOfLanguage) {
    const auto okText = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("ZELV"), QStringLiteral("x"),
                        QMessageBox::Ok);
        return box.button(QMessageBox::Ok)->text();
    };
    ASSERT_TRUE(installLanguage(Language::English));
    EXPECT_EQ(okText(), QStringLiteral("OK"));
    const char* overwrite = "%1 already exists.\nDo you want to replace it?";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", overwrite), QLatin1String(overwrite));
    ASSERT_TRUE(installLanguage(Language::Chinese));
    EXPECT_EQ(okText(), QStringLiteral("确定"));
}

// The box is wide enough for its caption, also when its text is shorter.
TEST(MessageBoxes, TheCaptionShowsWhole) {
    const QString caption = QStringLiteral("QDV2出错");
    QMessageBox box(QMessageBox::Critical, caption, QStringLiteral("出错：通讯失败!"),
                    QMessageBox::Ok);
    widenForCaption(box);
    box.show();
    EXPECT_GT(box.width(), QFontMetrics(box.font()).horizontalAdvance(caption) * 3 / 2 + 100);
}
} // namespace
