// Windows: a program of the station's holds a named mutex while it has a port
// open (see SerialDevice_win.cpp); Windows itself refuses a second opening of
// a port with ERROR_ACCESS_DENIED.
#include "SerialPortUse.h"

#include "core/link/SerialDevice.h"

#include <windows.h>

QString serialDeviceHolder(const QString& device) {
    const QString name = SerialDevice::portLockName(device);
    // Opens without creating: the name exists only while some process has a handle to the mutex,
    // so success alone shows a holder. Any failure counts as no known holder.
    HANDLE held = OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!held)
        return {};
    // Left open, this handle would itself keep the name alive after the holder has gone.
    CloseHandle(held);
    return QCoreApplication::translate("SerialPortUse", "another program of the station");
}

QString serialOpenFailure(const QString& device) {
    if (const QString holder = serialDeviceHolder(device); !holder.isEmpty())
        return serialInUseText(device, holder);
    // Ports above COM9 open only with the device prefix, so COM12 becomes \\.\COM12; a name that
    // already has it stays as given.
    const QString path =
        device.startsWith(QLatin1String("\\\\.\\")) ? device : QStringLiteral("\\\\.\\") + device;
    HANDLE handle =
        CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // Read before CloseHandle or another call can replace the thread's last error.
    const DWORD error = GetLastError();
    // A trial open that succeeds shows that the port exists and is free now, so only a general
    // text is left.
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return QCoreApplication::translate("SerialPortUse", "%1 cannot be opened as a serial line")
            .arg(device);
    }
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QCoreApplication::translate(
                   "SerialPortUse",
                   "there is no port %1 (give it with --device, e.g. --device COM3)")
            .arg(device);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return QCoreApplication::translate(
                   "SerialPortUse", "%1 is in use by another program (the station or another "
                                    "zelv-run); end it there first")
            .arg(device);
    default:
        return QCoreApplication::translate("SerialPortUse", "%1 cannot be opened (system error %2)")
            .arg(device)
            .arg(error);
    }
}
