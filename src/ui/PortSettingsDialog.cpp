/*
 * Builds a fixed-size dialog of disabled drop-down lists and fills them from a copy of the line
 * settings. The constructor creates the lists, converts the settings into member fields and calls
 * onInitDialog, which loads the lists through doDataExchange. Accepting runs the same exchange the
 * other way. Baud rate and data bits travel as text; the others travel as list positions, so the
 * order of those items is part of the mapping.
 */
#include "ui/PortSettingsDialog.h"

#include "ui/DialogUnits.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {
// A drop-down list's text: the first item that begins with it, compared
// without regard to case; no item when none does.
void selectByPrefix(QComboBox* box, const QString& text) {
    // The first match wins and ends the loop. A baud rate of 250000 begins no item, so found stays
    // -1 and the list shows blank.
    int found = -1;
    for (int i = 0; i < box->count() && found < 0; ++i) {
        if (box->itemText(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    }
    box->setCurrentIndex(found);
}

// A drop-down list's index: none for -1 or an index beyond the list.
void selectByIndex(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}
} // namespace

PortSettingsDialog::PortSettingsDialog(const SerialChannel::LineSettings& settings, int portNumber,
                                       QWidget* parent)
    : QDialog(parent) {
    // CustomizeWindowHint drops the default decorations, so the title bar gets only the parts
    // named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("串口设置"));
    setFont(dialogFont());
    const DialogUnits du(font());
    setFixedSize(du.pixelsX(195), du.pixelsY(117));

    du.place(new QGroupBox(tr("串行口参数(&K)"), this), 5, 0, 124, 109);

    // Label, then its list: disabled, filled in the order the codes count.
    const auto list = [&](const char* name, const QString& caption, int y, int listHeight,
                          const QStringList& items) {
        // Positions and sizes are in dialog units, which du converts using the dialog's font; the
        // font therefore has to be set before du is made.
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        du.place(label, 13, y, 56, 12);
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        // The height is that of the opened list: 12 units for the closed box, then 8 for each row.
        // 57 gives 45 / 8 = 5 rows, 45 gives 33 / 8 = 4.
        box->setMaxVisibleItems(std::max(1, (listHeight - 12) / 8));
        box->setEnabled(false);
        du.place(box, 70, y, 48, 12);
        label->setBuddy(box);
        return box;
    };
    // The position is the port number less one: port 3 becomes index 2, COM3.
    m_portBox = list("portBox", tr("串行口(&P)"), 11, 57,
                     {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                      QStringLiteral("COM4")});
    m_baudBox = list("baudBox", tr("波特率(&B)"), 27, 57,
                     {QStringLiteral("300"), QStringLiteral("1200"), QStringLiteral("2400"),
                      QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("14400"),
                      QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                      QStringLiteral("115200")});
    m_dataBitsBox =
        list("dataBitsBox", tr("数据位(&D)"), 43, 49,
             {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    // m_stopBits is a position, not a count of bits: 0 shows 1, 1 shows 1.5 and 2 shows 2.
    m_stopBitsBox = list("stopBitsBox", tr("停止位(&S)"), 59, 48,
                         {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    // Parity codes select by position: 0 is 无, 1 奇, 2 偶, 3 标记, 4 空格. Reordering the items would
    // show the wrong parity.
    m_parityBox = list("parityBox", tr("校验位(&A)"), 75, 45,
                       {tr("无"), tr("奇"), tr("偶"), tr("标记"), tr("空格")});

    auto* ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    du.place(ok, 138, 5, 50, 14);
    auto* cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Keeps Cancel from becoming the default button when it has the focus, so Enter stays with OK.
    cancel->setAutoDefault(false);
    du.place(cancel, 137, 23, 50, 14);

    m_flowControlBox =
        list("flowControlBox", tr("流控制(&C)"), 91, 45, {tr("没有"), QStringLiteral("Xon/Xoff")});

    connect(ok, &QPushButton::clicked, this, &PortSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PortSettingsDialog::reject);

    // The fields must be set before onInitDialog below, which copies them into the lists.
    m_parity = settings.parity;
    m_stopBits = settings.stopBits;
    m_flowControl = settings.inXonXoff ? 1 : 0;
    m_baud = QString::number(settings.baudRate);
    m_dataBits = QString::number(settings.dataBits);
    m_port = portNumber - 1;

    onInitDialog();
}

PortSettingsDialog::~PortSettingsDialog() = default;

// A value without a matching item does not survive the round trip: its list has no selection, so
// reading back gives an empty text or -1.
void PortSettingsDialog::doDataExchange(bool save) {
    if (save) {
        m_baud = m_baudBox->currentText();
        m_dataBits = m_dataBitsBox->currentText();
        m_parity = m_parityBox->currentIndex();
        m_stopBits = m_stopBitsBox->currentIndex();
        m_flowControl = m_flowControlBox->currentIndex();
        m_port = m_portBox->currentIndex();
        return;
    }
    selectByPrefix(m_baudBox, m_baud);
    selectByPrefix(m_dataBitsBox, m_dataBits);
    selectByIndex(m_parityBox, m_parity);
    selectByIndex(m_stopBitsBox, m_stopBits);
    selectByIndex(m_flowControlBox, m_flowControl);
    selectByIndex(m_portBox, m_port);
}

// Finds the OK button by its object name, so that name must stay as the constructor sets it; the
// result is used without a null test.
void PortSettingsDialog::onInitDialog() {
    doDataExchange(false);
    // With every box disabled the focus goes to the default button.
    findChild<QPushButton*>(QStringLiteral("okButton"))->setFocus();
}

// The fields are read back first, so they are current by the time the dialog reports its result.
void PortSettingsDialog::accept() {
    doDataExchange(true);
    QDialog::accept();
}
