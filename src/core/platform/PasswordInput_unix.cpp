/*
 * Reads a password line from a given descriptor or from the controlling terminal. Both ways go
 * through readLine(), which strips the line's end and enforces the length limit. The terminal way
 * wraps that call in a change of the terminal's mode, which has to be undone before the result is
 * judged.
 */
#include "core/platform/PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads up to the newline; `ended` tells whether anything at all came.
std::optional<QByteArray> readLine(int fd, qsizetype maxBytes, QString* error, bool* ended) {
    QByteArray line;
    *ended = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        // A signal interrupted the read before a byte came, so it is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = systemError();
            return std::nullopt;
        }
        // Input that ends after some bytes still gives a line. Only an end with nothing before it
        // sets `ended`; a lone newline gives an empty line instead.
        if (got == 0) {
            *ended = line.isEmpty();
            break;
        }
        if (c == '\n')
            break;
        // Leaves room for one byte over the limit, which may be the carriage return dropped below.
        // With `maxBytes` 8, a ninth byte is still taken and a tenth is refused.
        if (line.size() > maxBytes) {
            *error = QStringLiteral("the password is longer than %1 bytes").arg(maxBytes);
            return std::nullopt;
        }
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    // Refuses the one extra byte when it was not a carriage return.
    if (line.size() > maxBytes) {
        *error = QStringLiteral("the password is longer than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return line;
}
} // namespace

std::optional<QByteArray> readPasswordLine(int fd, qsizetype maxBytes, QString* error) {
    if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
        *error = QStringLiteral("file descriptor %1 is not open").arg(fd);
        return std::nullopt;
    }
    bool ended = false;
    std::optional<QByteArray> line = readLine(fd, maxBytes, error, &ended);
    if (line && ended) {
        *error = QStringLiteral("file descriptor %1 gave no line").arg(fd);
        return std::nullopt;
    }
    return line;
}

std::optional<QByteArray> readPasswordFromTerminal(const QString& prompt, qsizetype maxBytes,
                                                   QString* error) {
    // The controlling terminal itself, so the prompt works while standard input and output are
    // redirected.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        *error = QStringLiteral("there is no terminal to read a password at");
        return std::nullopt;
    }
    const QByteArray shown = prompt.toLocal8Bit();
    [[maybe_unused]] const ssize_t written = ::write(tty, shown.constData(), size_t(shown.size()));
    termios saved{};
    const bool echoOff = ::tcgetattr(tty, &saved) == 0;
    if (echoOff) {
        termios quiet = saved;
        // Only the echo goes; line mode stays on, so the terminal still handles erasing. TCSAFLUSH
        // also discards what was typed before the prompt.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ICANON;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    bool ended = false;
    std::optional<QByteArray> line = readLine(tty, maxBytes, error, &ended);
    // Comes before any return, so a failed read does not leave the terminal without echo.
    if (echoOff)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    // The Enter key was not echoed, so the line break is written here.
    [[maybe_unused]] const ssize_t newline = ::write(tty, "\n", 1);
    ::close(tty);
    if (line && ended) {
        *error = QStringLiteral("no password was typed");
        return std::nullopt;
    }
    return line;
}
