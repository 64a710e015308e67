#include "core/unit/Report.h"

#include "core/text/Gbk.h"
#include "core/unit/NumberText.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcReport, "zelv.report")

namespace {
// printf's integer conversions ("%2d", "%03d", "%08d"); they do not depend on
// the locale.
QString Int(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return QString::fromLatin1(buffer);
}

// "%#6.2f" and "%#6.4f": at least six characters. The # flag changes nothing
// with decimals, so the shared fixed-point text serves.
QString Field(float value, int precision) {
    return FixedText(value, precision, 6);
}

// Rows 1, 2 and 3, shared by both blocks.
QString Heading(const UnitRecord& unit, int portNumber) {
    return QStringLiteral("\n   测定时间: ") + ReportTimeText(unit.m_tResultTime) +
           QStringLiteral("\n   通道号  : COM") + Int("%d", portNumber) + QLatin1Char('-') +
           Int("%2d", unit.m_nUnitIndex + 1) + QStringLiteral("单元") +
           QStringLiteral("\n   粘度管号: ") + Int("%03d", unit.m_nTubeNo);
}

QString CountRow(const UnitRecord& unit) {
    return QStringLiteral("\n   测试次数: ") + Int("%d", unit.m_nTimeCount);
}

QString TimeRows(const UnitRecord& unit) {
    QString rows;
    const int count = qBound(0, unit.m_nTimeCount, int(std::size(unit.m_fTime)));
    for (int i = 0; i < count; ++i) {
        rows += QStringLiteral("\n   ") + Int("%2d", i + 1) + QStringLiteral("------  ") +
                Field(unit.m_fTime[i], 2) + QLatin1Char('s');
    }
    return rows;
}

QString AverageRow(const UnitRecord& unit) {
    return QStringLiteral("\n   平均时间: ") + Field(unit.m_fAvgTime, 2) + QLatin1Char('s');
}

// The text uses \n; the file has CR LF and code page 936.
QByteArray FileBytes(QString text) {
    return ToGbk(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}
} // namespace

QByteArray SampleReportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    QString text = Heading(unit, portNumber);
    text += QStringLiteral("\n   样品号  : ") + Int("%08d", unit.m_nSampleNo);
    text += CountRow(unit);
    text += QStringLiteral("\n   空白时间: ") + Field(unit.m_fBlankTime, 2) + QLatin1Char('s');
    text += QStringLiteral("\n   样品重量: ") + Field(unit.m_fSampleWeight, 4) + QLatin1Char('g');
    text += TimeRows(unit);
    text += AverageRow(unit);
    if (measureMethod == kMethodPvc) {
        text +=
            QStringLiteral("\n       粘数: ") + Field(unit.m_fResult, 2) + QStringLiteral("(mL/g)");
        text += QStringLiteral("\n        K值: ") + Field(unit.m_fKValue, 2);
        text += QStringLiteral("\n 平均聚合度: ") + Field(unit.m_fPolyDegree, 2) +
                QStringLiteral("\n\n\n");
    } else {
        text += QStringLiteral("\n   特性粘度: ") + Field(unit.m_fResult, 4) +
                QStringLiteral("(dl/g)\n\n\n");
    }
    return FileBytes(text);
}

QByteArray BlankReportBlock(const UnitRecord& unit, int portNumber) {
    QString text = Heading(unit, portNumber) + CountRow(unit) + TimeRows(unit) + AverageRow(unit) +
                   QStringLiteral("\n\n\n");
    return FileBytes(text);
}

QByteArray ReportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    return unit.m_nMode != 0 ? SampleReportBlock(unit, measureMethod, portNumber)
                             : BlankReportBlock(unit, portNumber);
}

QString ReportFileName(const UnitRecord& unit) {
    if (unit.m_nMode == 0)
        return QStringLiteral("空白.txt");
    return QDateTime::fromSecsSinceEpoch(unit.m_tResultTime).toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".txt");
}

QString ReportTimeText(std::int64_t resultTime) {
    return QDateTime::fromSecsSinceEpoch(resultTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int PortNumberFromSetting(const QString& portSetting) {
    // As "%d" reads it: optional white space, an optional sign, digits.
    qsizetype i = 0;
    while (i < portSetting.size() && portSetting.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < portSetting.size() && (portSetting.at(i) == u'-' || portSetting.at(i) == u'+'))
        negative = portSetting.at(i++) == u'-';
    long long value = 0;
    for (; i < portSetting.size() && portSetting.at(i) >= u'0' && portSetting.at(i) <= u'9'; ++i)
        value = qMin(value * 10 + (portSetting.at(i).unicode() - u'0'), 1LL << 31);
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kLockRetry{10};

#ifdef _WIN32
// Windows locks are mandatory, so the lock is taken on a byte far beyond any
// report's end: it excludes the other program's writer, never a reader such
// as the text editor.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

HANDLE OpenShared(const std::wstring& name, DWORD access, DWORD disposition) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ReportWriteResult AppendLocked(const QString& path, const QByteArray& block) {
    const std::wstring name = path.toStdWString();
    HANDLE probe = OpenShared(name, GENERIC_READ, OPEN_EXISTING);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        file = OpenShared(name, GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE)
            return ReportWriteResult::OpenFailed;
    } else {
        const DWORD probeError = GetLastError();
        file = OpenShared(name, GENERIC_WRITE, CREATE_NEW);
        if (file == INVALID_HANDLE_VALUE) {
            // Created by the other program between the test and here.
            if (GetLastError() != ERROR_FILE_EXISTS || probeError != ERROR_FILE_NOT_FOUND)
                return ReportWriteResult::CreateFailed;
            file = OpenShared(name, GENERIC_WRITE, OPEN_EXISTING);
            if (file == INVALID_HANDLE_VALUE)
                return ReportWriteResult::OpenFailed;
        }
    }

    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    const auto deadline = Clock::now() + kReportLockWait;
    bool locked = false;
    for (;;) {
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
            locked = true;
            break;
        }
        if (GetLastError() != ERROR_LOCK_VIOLATION || Clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(kLockRetry);
    }
    if (!locked)
        qCWarning(lcReport) << "appending without the lock:" << path;

    bool ok = SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END) != 0;
    const char* data = block.constData();
    qsizetype left = block.size();
    while (ok && left > 0) {
        DWORD written = 0;
        ok = WriteFile(file, data, DWORD(qMin<qsizetype>(left, 1 << 30)), &written, nullptr) != 0 &&
             written > 0;
        data += written;
        left -= written;
    }
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &at);
    ok = CloseHandle(file) != 0 && ok;
    return ok ? ReportWriteResult::Written : ReportWriteResult::WriteFailed;
}
#else
int OpenRetrying(const char* name, int flags) {
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// flock() rather than fcntl() record locks: it belongs to the open file, so
// two writers in one process exclude each other as well, and closing some
// other descriptor of the file does not drop it.
bool LockWithin(int fd, const QString& path) {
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

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// Opens without blocking (a pipe or a device bearing the report's name would
// otherwise hold the window in open()) and keeps the descriptor only when it
// is a regular file; blocking writes are restored for the append itself.
int OpenRegularFile(const char* name, int flags) {
    const int fd = OpenRetrying(name, flags | O_NONBLOCK);
    if (fd < 0)
        return fd;
    if (!IsRegularFile(fd)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ReportWriteResult AppendLocked(const QString& path, const QByteArray& block) {
    const QByteArray name = QFile::encodeName(path);
    // The existence test must not hang on a pipe that happens to bear the name.
    const int probe = OpenRetrying(name.constData(), O_RDONLY | O_NONBLOCK);
    int fd = -1;
    if (probe >= 0) {
        // Reports go only into regular files: a folder, a pipe or a device of
        // that name is refused like a file that cannot be appended to.
        const bool regular = IsRegularFile(probe);
        ::close(probe);
        if (!regular)
            return ReportWriteResult::OpenFailed;
        fd = OpenRegularFile(name.constData(), O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0)
            return ReportWriteResult::OpenFailed;
    } else {
        const int probeError = errno;
        // O_EXCL: a file that exists but could not be read is never replaced.
        fd = OpenRetrying(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL);
        if (fd < 0) {
            // Created by the other program between the test and here.
            if (errno != EEXIST || probeError != ENOENT)
                return ReportWriteResult::CreateFailed;
            fd = OpenRegularFile(name.constData(), O_WRONLY | O_APPEND);
            if (fd < 0)
                return ReportWriteResult::OpenFailed;
        }
    }

    LockWithin(fd, path);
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
#endif
} // namespace

QString ReportFailureText(ReportWriteResult result) {
    switch (result) {
    case ReportWriteResult::Written:
        break;
    case ReportWriteResult::OpenFailed:
        return QStringLiteral("打开文件出错！");
    case ReportWriteResult::CreateFailed:
        return QStringLiteral("创建文件出错!");
    case ReportWriteResult::WriteFailed:
        return QStringLiteral("写入文件出错！本次报告不完整，请检查磁盘空间。");
    }
    return {};
}

ReportWriteResult AppendReport(const QString& path, const QByteArray& block) {
    return AppendLocked(path, block);
}
