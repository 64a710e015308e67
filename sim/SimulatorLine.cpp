/*
 * Opens one end of a serial line, a new pseudo-terminal or a named device, and owns its
 * descriptors until it is destroyed or opened again. Both openers first close what was open, then
 * set raw mode through `makeRaw`. A failure on the way closes everything again, so `fd()` is -1
 * and the path empty.
 */
#include "SimulatorLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Reads errno, so it must run before a `close()` that could overwrite it.
QString errnoText(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool makeRaw(int fd, bool setSpeed) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines; CREAD enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With both at zero a read returns at once with whatever has arrived.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (setSpeed && (::cfsetispeed(&tio, B4800) != 0 || ::cfsetospeed(&tio, B4800) != 0))
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}
} // namespace

SimulatorLine::~SimulatorLine() {
    close();
}

void SimulatorLine::close() {
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting the descriptors makes a repeated `close()`, such as the destructor's, harmless.
    m_slaveKeepAlive = -1;
    m_fd = -1;
    m_path.clear();
}

bool SimulatorLine::openPty(QString* error) {
    close();
    m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    const char* slave = nullptr;
    if (::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0 || !(slave = ::ptsname(m_fd))) {
        *error = errnoText("grantpt/unlockpt/ptsname");
        close();
        return false;
    }
    m_path = QString::fromLocal8Bit(slave);
    m_slaveKeepAlive = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveKeepAlive < 0 || !makeRaw(m_slaveKeepAlive, true)) {
        *error = errnoText("open pty slave");
        close();
        return false;
    }
    return true;
}

bool SimulatorLine::openDevice(const QString& path, QString* error) {
    close();
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = errnoText("open");
        return false;
    }
    if (!makeRaw(m_fd, true)) {
        *error = errnoText("tcsetattr");
        close();
        return false;
    }
    ::tcflush(m_fd, TCIOFLUSH);
    m_path = path;
    return true;
}
