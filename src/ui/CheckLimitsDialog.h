// The validity checks' limits (设置 > 检验限值): per measuring method the
// repeatability limit and the relative-viscosity range, the age a blank time
// may reach, and the lab's control samples with their certified values and
// tolerances. OK checks every entry and writes them to the profile's
// "Checks" group; Cancel writes nothing.
//
// Object names: methodLimits (table: one row per method, columns
// repeatability, ηr from, ηr below; an empty ηr cell means no limit),
// blankAgeHours, controlSamples (table: sample, certified, tolerance),
// addControlButton, removeControlButton, okButton, cancelButton.
#pragma once

#include "core/checks/CheckLimits.h"

#include <QDialog>

class QDoubleSpinBox;
class QTableWidget;

class CheckLimitsDialog : public QDialog {
    Q_OBJECT
public:
    CheckLimitsDialog(const CheckLimits& limits, QWidget* parent = nullptr);

    // The limits as confirmed (after OK).
    const CheckLimits& limits() const { return m_limits; }

private:
    void onOK();
    bool readTables(CheckLimits& limits);

    CheckLimits m_limits;
    QTableWidget* m_methods = nullptr;
    QDoubleSpinBox* m_blankAge = nullptr;
    QTableWidget* m_controls = nullptr;
};
