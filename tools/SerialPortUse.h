// Who is on a serial line, and why a device could not be opened, in words
// the operator can act on. One implementation per platform:
// SerialPortUse_unix.cpp, SerialPortUse_win.cpp.
#pragma once

#include <QCoreApplication>
#include <QString>

// "zelv (process 123)" when a live program holds `device`; empty when none
// is known to.
QString serialDeviceHolder(const QString& device);

// Why `device` could not be opened.
QString serialOpenFailure(const QString& device);

inline QString serialInUseText(const QString& device, const QString& holder) {
    return QCoreApplication::translate(
               "SerialPortUse",
               "%1 is in use by %2; the station or another zelv-run holds the line, "
               "end it there first")
        .arg(device, holder);
}
