#include "SimulatorLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString ErrnoText(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

bool MakeRaw(int fd, bool setSpeed) {
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (setSpeed && (::cfsetispeed(&tio, B4800) != 0 || ::cfsetospeed(&tio, B4800) != 0))
        return false;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}
} // namespace

SimulatorLine::~SimulatorLine() {
    Close();
}

void SimulatorLine::Close() {
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_fd >= 0)
        ::close(m_fd);
    m_slaveKeepAlive = -1;
    m_fd = -1;
    m_path.clear();
}

bool SimulatorLine::OpenPty(QString* error) {
    Close();
    m_fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = ErrnoText("posix_openpt");
        return false;
    }
    const char* slave = nullptr;
    if (::grantpt(m_fd) != 0 || ::unlockpt(m_fd) != 0 || !(slave = ::ptsname(m_fd))) {
        *error = ErrnoText("grantpt/unlockpt/ptsname");
        Close();
        return false;
    }
    m_path = QString::fromLocal8Bit(slave);
    m_slaveKeepAlive = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveKeepAlive < 0 || !MakeRaw(m_slaveKeepAlive, true)) {
        *error = ErrnoText("open pty slave");
        Close();
        return false;
    }
    return true;
}

bool SimulatorLine::OpenDevice(const QString& path, QString* error) {
    Close();
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = ErrnoText("open");
        return false;
    }
    if (!MakeRaw(m_fd, true)) {
        *error = ErrnoText("tcsetattr");
        Close();
        return false;
    }
    ::tcflush(m_fd, TCIOFLUSH);
    m_path = path;
    return true;
}
