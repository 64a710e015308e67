// The port settings dialog (dialog 5999, "串口设置"): shows the line settings
// of the open port. It only displays them: every setting box is disabled, and
// neither OK nor Cancel changes the port or anything stored.
//
// Boxes carry object names: portBox, baudBox, dataBitsBox, stopBitsBox,
// parityBox, flowControlBox; okButton (确定), cancelButton (取消).
#pragma once

#include "core/link/SerialChannel.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;

class PortSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Takes a copy of the settings in use and the port number (1..4), and
    // loads the boxes from them.
    PortSettingsDialog(const SerialChannel::LineSettings& settings, int portNumber,
                QWidget* parent = nullptr);
    ~PortSettingsDialog() override;

    // Loads the boxes from the fields (save false) or reads them back.
    void doDataExchange(bool save);
    void onInitDialog();

    QString m_baud;
    QString m_dataBits;
    std::int32_t m_parity = -1;
    std::int32_t m_stopBits = -1;
    std::int32_t m_flowControl = -1;
    std::int32_t m_port = -1;

    // OK reads the boxes back before closing; the caller discards the result.
    void accept() override;

private:
    QComboBox* m_portBox = nullptr;
    QComboBox* m_baudBox = nullptr;
    QComboBox* m_dataBitsBox = nullptr;
    QComboBox* m_stopBitsBox = nullptr;
    QComboBox* m_parityBox = nullptr;
    QComboBox* m_flowControlBox = nullptr;
};
