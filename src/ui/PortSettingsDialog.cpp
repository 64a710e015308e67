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
void SelectByPrefix(QComboBox* box, const QString& text) {
    int found = -1;
    for (int i = 0; i < box->count() && found < 0; ++i) {
        if (box->itemText(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    }
    box->setCurrentIndex(found);
}

// A drop-down list's index: none for -1 or an index beyond the list.
void SelectByIndex(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}
} // namespace

PortSettingsDialog::PortSettingsDialog(const SerialChannel::LineSettings& settings, int portNumber, QWidget* parent)
    : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("串口设置"));
    setFont(DialogFont());
    const DialogUnits du(font());
    setFixedSize(du.X(195), du.Y(117));

    du.Place(new QGroupBox(QStringLiteral("串行口参数(&K)"), this), 5, 0, 124, 109);

    // Label, then its list: disabled, filled in the order the codes count.
    const auto list = [&](int id, const QString& caption, int y, int listHeight,
                          const QStringList& items) {
        auto* label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        du.Place(label, 13, y, 48, 12);
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("combo%1").arg(id));
        box->addItems(items);
        box->setMaxVisibleItems(std::max(1, (listHeight - 12) / 8));
        box->setEnabled(false);
        du.Place(box, 70, y, 48, 12);
        label->setBuddy(box);
        return box;
    };
    m_pPort = list(6000, QStringLiteral("串行口(&P)"), 11, 57,
                   {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                    QStringLiteral("COM4")});
    m_pBaud = list(6001, QStringLiteral("波特率(&B)"), 27, 57,
                   {QStringLiteral("300"), QStringLiteral("1200"), QStringLiteral("2400"),
                    QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("14400"),
                    QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                    QStringLiteral("115200")});
    m_pDataBits =
        list(6002, QStringLiteral("数据位(&D)"), 43, 49,
             {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    m_pStopBits = list(6003, QStringLiteral("停止位(&S)"), 59, 48,
                       {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    m_pParity = list(6004, QStringLiteral("校验位(&A)"), 75, 45,
                     {QStringLiteral("无"), QStringLiteral("奇"), QStringLiteral("偶"),
                      QStringLiteral("标记"), QStringLiteral("空格")});

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    du.Place(ok, 138, 5, 50, 14);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);
    du.Place(cancel, 137, 23, 50, 14);

    m_pFlowControl = list(6005, QStringLiteral("流控制(&C)"), 91, 45,
                          {QStringLiteral("没有"), QStringLiteral("Xon/Xoff")});

    connect(ok, &QPushButton::clicked, this, &PortSettingsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PortSettingsDialog::reject);

    m_nParity = settings.parity;
    m_nStopBits = settings.stopBits;
    m_nFlowControl = settings.inXonXoff ? 1 : 0;
    m_strBaud = QString::number(settings.baudRate);
    m_strDataBits = QString::number(settings.dataBits);
    m_nPort = portNumber - 1;

    OnInitDialog();
}

PortSettingsDialog::~PortSettingsDialog() = default;

void PortSettingsDialog::DoDataExchange(bool save) {
    if (save) {
        m_strBaud = m_pBaud->currentText();
        m_strDataBits = m_pDataBits->currentText();
        m_nParity = m_pParity->currentIndex();
        m_nStopBits = m_pStopBits->currentIndex();
        m_nFlowControl = m_pFlowControl->currentIndex();
        m_nPort = m_pPort->currentIndex();
        return;
    }
    SelectByPrefix(m_pBaud, m_strBaud);
    SelectByPrefix(m_pDataBits, m_strDataBits);
    SelectByIndex(m_pParity, m_nParity);
    SelectByIndex(m_pStopBits, m_nStopBits);
    SelectByIndex(m_pFlowControl, m_nFlowControl);
    SelectByIndex(m_pPort, m_nPort);
}

void PortSettingsDialog::OnInitDialog() {
    DoDataExchange(false);
    // With every box disabled the focus goes to the default button.
    findChild<QPushButton*>(QStringLiteral("button1"))->setFocus();
}

void PortSettingsDialog::accept() {
    DoDataExchange(true);
    QDialog::accept();
}
