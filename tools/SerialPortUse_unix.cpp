// Linux: QSerialPort keeps a lock file for every device it opens; its holder
// is asked what it has open. An open that fails says why through errno.
#include "SerialPortUse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The folders QSerialPort keeps its device locks in ("LCK.." and the device
// name it opened, '/' written as '_').
const std::array<const char*, 8> kLockFolders = {
    "/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
    "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// Whether process `pid` has `device` (a canonical path) open.
bool holdsDevice(qint64 pid, const QString& device) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device)
            return true;
    return false;
}

} // namespace

// Who holds the device, when a live program does: "zelv (process 123)".
// The lock's name follows the name the device was opened under, which may
// be a link to it; so every live lock's holder is asked what it has open.
// (Root passes the exclusive mode of a terminal, so the lock is all there is.)
QString serialDeviceHolder(const QString& device) {
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    for (const char* folder : kLockFolders) {
        const QDir dir(QString::fromLatin1(folder));
        for (const QString& name : dir.entryList({QStringLiteral("LCK..*")}, QDir::Files)) {
            QLockFile lock(dir.filePath(name));
            qint64 pid = 0;
            QString host;
            QString application;
            if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0 ||
                pid == QCoreApplication::applicationPid() || ::kill(pid_t(pid), 0) != 0)
                continue;
            if (holdsDevice(pid, canonical))
                return QCoreApplication::translate("SerialPortUse", "%1 (process %2)")
                    .arg(application.isEmpty()
                             ? QCoreApplication::translate("SerialPortUse", "another program")
                             : application)
                    .arg(pid);
        }
    }
    return {};
}

// Why a device could not be opened, in words the operator can act on.
QString serialOpenFailure(const QString& device) {
    if (const QString holder = serialDeviceHolder(device); !holder.isEmpty())
        return serialInUseText(device, holder);
    if (!QFileInfo::exists(device))
        return QCoreApplication::translate(
                   "SerialPortUse", "there is no device %1 (give it with --device or ZELV_COM1)")
            .arg(device);
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
        return QCoreApplication::translate("SerialPortUse", "%1 cannot be opened as a serial line")
            .arg(device);
    }
    if (error == EBUSY)
        return QCoreApplication::translate(
                   "SerialPortUse", "%1 is in use by another program (the station or another "
                                    "zelv-run); end it there first")
            .arg(device);
    if (error == EACCES || error == EPERM)
        return QCoreApplication::translate(
                   "SerialPortUse", "no permission to open %1 (add the user to the dialout group)")
            .arg(device);
    return QCoreApplication::translate("SerialPortUse", "%1 cannot be opened: %2")
        .arg(device, QString::fromLocal8Bit(std::strerror(error)));
}
