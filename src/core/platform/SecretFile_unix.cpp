/*
 * Writes a secret under a temporary name and links it to its final one, and reads it back only
 * after checking the file's type, owner and mode. Each failing system call leaves its reason in
 * errno, which systemError() turns into text, so errno has to be kept across the cleanup calls in
 * between.
 */
#include "core/platform/SecretFile.h"

#include <QFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// In bytes; readSecretFile() refuses anything longer.
constexpr qsizetype kLongestSecret = 4096;
} // namespace

bool writeSecretFile(const QString& path, const QByteArray& secret, bool* taken, QString* error) {
    *taken = false;
    // Written whole under a name of its own, then linked in under its
    // name: link() never replaces a file another program made meanwhile.
    const QByteArray target = QFile::encodeName(path);
    // Part of a fresh UUID keeps two writers from meeting on one temporary name. It lies in the
    // target's own folder, as link() cannot cross file systems.
    const QByteArray temporary =
        target + ".new-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toLatin1();
    // The mode is given at creation, so there is no moment when others could open the file. O_EXCL
    // refuses a name that exists.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("%1 cannot be made: %2").arg(path, systemError());
        return false;
    }
    qsizetype written = 0;
    // write() may take fewer bytes than asked, so the rest is offered again.
    while (written < secret.size()) {
        const ssize_t n = ::write(fd, secret.constData() + written, size_t(secret.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // Flushed to disk before the final name appears, so that name does not lead to content still
    // unwritten.
    const bool whole = written == secret.size() && ::fsync(fd) == 0;
    // Taken now, since close() and unlink() may change errno.
    const QString writeError = systemError();
    ::close(fd);
    if (!whole) {
        ::unlink(temporary.constData());
        *error = QStringLiteral("%1 cannot be written: %2").arg(path, writeError);
        return false;
    }
    const bool linked = ::link(temporary.constData(), target.constData()) == 0;
    const int linkErrno = errno;
    ::unlink(temporary.constData());
    if (!linked) {
        *taken = linkErrno == EEXIST;
        // Put back for systemError(), as unlink() may have overwritten it.
        errno = linkErrno;
        *error = QStringLiteral("%1 cannot be made: %2").arg(path, systemError());
        return false;
    }
    return true;
}

std::optional<QByteArray> readSecretFile(const QString& path, QString* error) {
    // With O_NOFOLLOW, a symbolic link in the file's place makes the open fail.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = QStringLiteral("%1 cannot be read: %2").arg(path, systemError());
        return std::nullopt;
    }
    struct stat status {};
    // The checks ask the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("%1 is not a regular file").arg(path);
        return std::nullopt;
    }
    // 077 covers every permission of group and others: mode 640 leaves 040 and is refused, 600
    // leaves 0.
    if (status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        ::close(fd);
        *error = QStringLiteral("%1 may be read by others (mode %2, owner %3); a secret others "
                                "may know is not used")
                     .arg(path)
                     .arg(status.st_mode & 0777, 3, 8, QLatin1Char('0'))
                     .arg(status.st_uid);
        return std::nullopt;
    }
    // One byte more than allowed, so a longer file shows: 4097 bytes read means too long, 4096
    // still passes.
    QByteArray secret(kLongestSecret + 1, '\0');
    qsizetype got = 0;
    while (got < secret.size()) {
        const ssize_t n = ::read(fd, secret.data() + got, size_t(secret.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > kLongestSecret) {
        *error = QStringLiteral("%1 is too long for a secret").arg(path);
        return std::nullopt;
    }
    secret.truncate(got);
    return secret;
}
