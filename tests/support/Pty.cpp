/*
 * Gives a test both ends of a pseudo-terminal: it reads and writes the master here, while the code
 * under test opens the slave by its path. The master does not block, so write and read wait in
 * short polls and keep to a deadline. If the setup fails, m_master stays at -1. Hanging up closes
 * both descriptors held here.
 */
#include "Pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return;
    // A program the test starts must not hold the master too, or closing it
    // here would not hang the line up.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    // The slave can be opened only after both calls have succeeded.
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    // Raw mode on the slave side, and a descriptor of our own so the line
    // does not hang up between the channel's opens.
    m_slaveKeepAlive = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slaveKeepAlive >= 0) {
        termios tio{};
        if (tcgetattr(m_slaveKeepAlive, &tio) == 0) {
            // Without raw mode the terminal layer would echo bytes, hold input until a newline and
            // translate some control characters, which would spoil binary frames.
            cfmakeraw(&tio);
            tcsetattr(m_slaveKeepAlive, TCSANOW, &tio);
        }
    }
}

PtyPair::~PtyPair() {
    hangUp();
}

void PtyPair::hangUp() {
    if (m_slaveKeepAlive >= 0)
        ::close(m_slaveKeepAlive);
    if (m_master >= 0)
        ::close(m_master);
    // Resetting both to -1 lets the destructor run after an explicit hangUp without closing a
    // descriptor number twice.
    m_slaveKeepAlive = -1;
    m_master = -1;
}

bool PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    QDeadlineTimer deadline(5000);
    while (done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            // A write may take only part of the bytes, so the next one continues from `done`.
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
        }
    }
    return done == bytes.size();
}

// Takes at most `count` bytes and leaves the rest for the next call; on a timeout it returns what
// has come so far, perhaps nothing.
QByteArray PtyPair::read(int count, int timeoutMs) {
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count && !deadline.hasExpired()) {
        char buffer[4096];
        const ssize_t n =
            ::read(m_master, buffer,
                   sizeof buffer < size_t(count - got.size()) ? sizeof buffer
                                                              : size_t(count - got.size()));
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        // Code under test that lives on this thread gets its turn here, so it can produce the
        // bytes being waited for.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd pfd{m_master, POLLIN, 0};
        ::poll(&pfd, 1, 5);
    }
    return got;
}

QByteArray PtyPair::readFor(int timeoutMs) {
    // The limit of 1,048,576 bytes is far above normal test traffic, so in practice the time ends
    // the read.
    return read(1 << 20, timeoutMs);
}
