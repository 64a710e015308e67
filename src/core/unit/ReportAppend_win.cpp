// Appending a report block on Windows, under a lock the other program's
// writer honours.
#include "core/unit/Report.h"

#include <QFile>
#include <QLoggingCategory>
#include <chrono>
#include <string>
#include <thread>
#include <windows.h>

Q_DECLARE_LOGGING_CATEGORY(lcReport)

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLockRetry{10};

// Windows locks are mandatory, so the lock is taken on a byte far beyond any
// report's end: it excludes the other program's writer, never a reader such
// as the text editor.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// All three share flags let the other program and any text editor keep the file open at the same
// time. Without FILE_SHARE_WRITE a second writer would fail at opening and never reach the lock.
HANDLE openShared(const std::wstring& name, DWORD access, DWORD disposition) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ReportWriteResult appendLocked(const QString& path, const QByteArray& block,
                               const std::function<bool()>& underLock) {
    const std::wstring name = path.toStdWString();
    HANDLE probe = openShared(name, GENERIC_READ, OPEN_EXISTING);
    HANDLE file = INVALID_HANDLE_VALUE;
    // OPEN_ALWAYS never truncates, and it creates the file again should it vanish after the probe.
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        file = openShared(name, GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE)
            return ReportWriteResult::OpenFailed;
    } else {
        const DWORD probeError = GetLastError();
        // CREATE_NEW fails on an existing name, so a file that is there but cannot be read is left
        // alone and ends in CreateFailed.
        file = openShared(name, GENERIC_WRITE, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            // Created by the other program between the test and here.
            if (GetLastError() != ERROR_FILE_EXISTS || probeError != ERROR_FILE_NOT_FOUND)
                return ReportWriteResult::CreateFailed;
            file = openShared(name, GENERIC_WRITE, OPEN_EXISTING);
            if (file == INVALID_HANDLE_VALUE)
                return ReportWriteResult::OpenFailed;
        }
    }

    // The structure names the start of the one-byte range, and both unlock calls pass it again,
    // because a range must be released exactly as it was locked.
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const auto deadline = Clock::now() + kReportLockWait;
    bool locked = false;
    for (;;) {
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            locked = true;
            break;
        }
        // Only a lock held elsewhere is worth waiting for; any other error ends the loop at once.
        // With 2000 ms and 10 ms sleeps that is at most about 200 tries, and at least one.
        if (GetLastError() != ERROR_LOCK_VIOLATION || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kLockRetry);
    }
    if (!locked)
        qCWarning(lcReport) << "appending without the lock:" << path;
    if (underLock && !underLock()) {
        if (locked)
            UnlockFileEx(file, 0, 1, 0, &at);
        CloseHandle(file);
        return ReportWriteResult::Skipped;
    }

    // The end is sought only now, since another writer may have lengthened the file during the
    // wait; an earlier position would overwrite its block.
    bool ok = SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END) != 0;
    const char* data = block.constData();
    qsizetype left = block.size();
    while (ok && left > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit length, hence pieces of at most 1 GiB. Success with zero bytes
        // counts as failure, or the loop would never end.
        ok = WriteFile(file, data, DWORD(qMin<qsizetype>(left, 1 << 30)), &written, nullptr) != 0 &&
             written > 0;
        data += written;
        left -= written;
    }
    // Unlocked explicitly because Windows may release a closed handle's locks only some time
    // later, which would keep the other writer waiting.
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &at);
    // CloseHandle stands first so that it runs even after a failed write.
    ok = CloseHandle(file) != 0 && ok;
    return ok ? ReportWriteResult::Written : ReportWriteResult::WriteFailed;
}
} // namespace

ReportWriteResult appendReport(const QString& path, const QByteArray& block,
                               const std::function<bool()>& underLock) {
    return appendLocked(path, block, underLock);
}
