// Appending a report block on Linux, under an flock the other program's
// writer honours.
#include "core/unit/Report.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcReport)

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLockRetry{10};

int openRetrying(const char* name, int flags) {
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// flock() rather than fcntl() record locks: it belongs to the open file, so
// two writers in one process exclude each other as well, and closing some
// other descriptor of the file does not drop it.
bool lockWithin(int fd, const QString& path) {
    const auto deadline = Clock::now() + kReportLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            qCWarning(lcReport) << "cannot lock" << path << "-" << strerror(errno);
            return false;
        }
        if (Clock::now() >= deadline) {
            qCWarning(lcReport) << "lock not granted in time, appending without it:" << path;
            return false;
        }
        std::this_thread::sleep_for(kLockRetry);
    }
}

bool isRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens without blocking (a pipe or a device bearing the report's name would
// otherwise hold the window in open()) and keeps the descriptor only when it
// is a regular file; blocking writes are restored for the append itself.
int openRegularFile(const char* name, int flags) {
    const int fd = openRetrying(name, flags | O_NONBLOCK);
    if (fd < 0)
        return fd;
    if (!isRegularFile(fd)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ReportWriteResult appendLocked(const QString& path, const QByteArray& block,
                               const std::function<bool()>& underLock) {
    const QByteArray name = QFile::encodeName(path);
    // The existence test must not hang on a pipe that happens to bear the name.
    const int probe = openRetrying(name.constData(), O_RDONLY | O_NONBLOCK);
    int fd = -1;
    if (probe >= 0) {
        // Reports go only into regular files: a folder, a pipe or a device of
        // that name is refused like a file that cannot be appended to.
        const bool regular = isRegularFile(probe);
        ::close(probe);
        if (!regular)
            return ReportWriteResult::OpenFailed;
        fd = openRegularFile(name.constData(), O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0)
            return ReportWriteResult::OpenFailed;
    } else {
        const int probeError = errno;
        // O_EXCL: a file that exists but could not be read is never replaced.
        fd = openRetrying(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        if (fd < 0) {
            // Created by the other program between the test and here.
            if (errno != EEXIST || probeError != ENOENT)
                return ReportWriteResult::CreateFailed;
            fd = openRegularFile(name.constData(), O_WRONLY | O_APPEND);
            if (fd < 0)
                return ReportWriteResult::OpenFailed;
        }
    }

    lockWithin(fd, path);
    if (underLock && !underLock()) {
        ::close(fd);
        return ReportWriteResult::Skipped;
    }
    bool ok = true;
    const char* data = block.constData();
    qsizetype left = block.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        data += written;
        left -= written;
    }
    // Closing releases the lock.
    if (::close(fd) != 0 && errno != EINTR)
        ok = false;
    return ok ? ReportWriteResult::Written : ReportWriteResult::WriteFailed;
}
} // namespace

ReportWriteResult appendReport(const QString& path, const QByteArray& block,
                               const std::function<bool()>& underLock) {
    return appendLocked(path, block, underLock);
}
