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
QString intText(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return QString::fromLatin1(buffer);
}

// Rows 1, 2 and 3, shared by both blocks.
QString heading(const UnitRecord& unit, int portNumber) {
    return QStringLiteral("\n   测定时间: ") + reportTimeText(unit.m_resultTime) +
           QStringLiteral("\n   通道号  : COM") + intText("%d", portNumber) + QLatin1Char('-') +
           intText("%2d", unit.m_unitIndex + 1) + QStringLiteral("单元") +
           QStringLiteral("\n   粘度管号: ") + intText("%03d", unit.m_tubeNo);
}

QString countRow(const UnitRecord& unit) {
    return QStringLiteral("\n   测试次数: ") + intText("%d", unit.m_timeCount);
}

QString timeRows(const UnitRecord& unit) {
    QString rows;
    const int count = qBound(0, unit.m_timeCount, int(std::size(unit.m_time)));
    for (int i = 0; i < count; ++i) {
        rows += QStringLiteral("\n   ") + intText("%2d", i + 1) + QStringLiteral("------  ") +
                reportFigureText(ReportFigure::FlowTime, unit.m_time[i]) + QLatin1Char('s');
    }
    return rows;
}

QString averageRow(const UnitRecord& unit) {
    return QStringLiteral("\n   平均时间: ") +
           reportFigureText(ReportFigure::FlowTime, unit.m_avgTime) + QLatin1Char('s');
}

// The text uses \n; the file has CR LF and code page 936.
QByteArray fileBytes(QString text) {
    return toGbk(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}
} // namespace

QString reportFigureText(ReportFigure figure, float value) {
    // "%#6.2f" and "%#6.4f": at least six characters. The # flag changes
    // nothing with decimals, so the shared fixed-point text serves.
    const int decimals =
        figure == ReportFigure::SampleWeight || figure == ReportFigure::IntrinsicViscosity ? 4 : 2;
    return fixedText(value, decimals, 6);
}

ReportFigure resultFigure(int measureMethod) {
    return measureMethod == kMethodPvc ? ReportFigure::ViscosityNumber
                                       : ReportFigure::IntrinsicViscosity;
}

QByteArray sampleReportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    QString text = heading(unit, portNumber);
    text += QStringLiteral("\n   样品号  : ") + intText("%08d", unit.m_sampleNo);
    text += countRow(unit);
    text += QStringLiteral("\n   空白时间: ") +
            reportFigureText(ReportFigure::BlankTime, unit.m_blankTime) + QLatin1Char('s');
    text += QStringLiteral("\n   样品重量: ") +
            reportFigureText(ReportFigure::SampleWeight, unit.m_sampleWeight) + QLatin1Char('g');
    text += timeRows(unit);
    text += averageRow(unit);
    if (resultFigure(measureMethod) == ReportFigure::ViscosityNumber) {
        text += QStringLiteral("\n       粘数: ") +
                reportFigureText(ReportFigure::ViscosityNumber, unit.m_result) +
                QStringLiteral("(mL/g)");
        text += QStringLiteral("\n        K值: ") +
                reportFigureText(ReportFigure::KValue, unit.m_kValue);
        text += QStringLiteral("\n 平均聚合度: ") +
                reportFigureText(ReportFigure::PolyDegree, unit.m_polyDegree) +
                QStringLiteral("\n\n\n");
    } else {
        text += QStringLiteral("\n   特性粘度: ") +
                reportFigureText(ReportFigure::IntrinsicViscosity, unit.m_result) +
                QStringLiteral("(dl/g)\n\n\n");
    }
    return fileBytes(text);
}

QByteArray blankReportBlock(const UnitRecord& unit, int portNumber) {
    QString text = heading(unit, portNumber) + countRow(unit) + timeRows(unit) + averageRow(unit) +
                   QStringLiteral("\n\n\n");
    return fileBytes(text);
}

QByteArray reportBlock(const UnitRecord& unit, int measureMethod, int portNumber) {
    return unit.m_mode != 0 ? sampleReportBlock(unit, measureMethod, portNumber)
                            : blankReportBlock(unit, portNumber);
}

QString reportFileName(const UnitRecord& unit) {
    if (unit.m_mode == 0)
        return QStringLiteral("空白.txt");
    return QDateTime::fromSecsSinceEpoch(unit.m_resultTime).toString(QStringLiteral("yyMMdd")) +
           QStringLiteral(".txt");
}

QString reportTimeText(std::int64_t resultTime) {
    return QDateTime::fromSecsSinceEpoch(resultTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

int portNumberFromSetting(const QString& portSetting) {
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

HANDLE openShared(const std::wstring& name, DWORD access, DWORD disposition) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ReportWriteResult appendLocked(const QString& path, const QByteArray& block) {
    const std::wstring name = path.toStdWString();
    HANDLE probe = openShared(name, GENERIC_READ, OPEN_EXISTING);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        file = openShared(name, GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE)
            return ReportWriteResult::OpenFailed;
    } else {
        const DWORD probeError = GetLastError();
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

ReportWriteResult appendLocked(const QString& path, const QByteArray& block) {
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

QString reportFailureText(ReportWriteResult result) {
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

ReportWriteResult appendReport(const QString& path, const QByteArray& block) {
    return appendLocked(path, block);
}
