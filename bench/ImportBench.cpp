// Importing old report files with zelv-results: the time and the peak
// resident memory of the tool, run as a process, for
//  - a daily file of many blocks (default 10^5) into a fresh store (goal: 10^5
//    blocks into SQLite on disk in at most 30 s, peak at most 100 MB), then
//    the same file again (every block already there);
//  - a file of nothing but 测定时间 lines (default 100 MB), every one a block
//    cut off: the memory must stay flat however large the file.
//
//   import_bench [--blocks N] [--headers-mb M] [--db URL] [--dir FOLDER] [--keep 1]
//
// Each line gives the wall time, the CPU time (user and system; on a busy
// machine the wall time says more about the others), the peak resident size
// and the tool's last line of output. --keep 1 leaves the files and the store.
// The files and the SQLite store go to a temporary folder in FOLDER (default:
// the system's temporary folder, on disk here); --db imports into that store
// instead, e.g. the test PostgreSQL:
//
//   import_bench --db postgresql://zelv@127.0.0.1:PORT/DB
//
// A PostgreSQL store must be empty, or the first import finds blocks already
// there. The password comes from PGPASSWORD or PGPASSFILE.
#include "core/text/Gbk.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct Measured {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0; // user and system
    long peakKiB = 0;
};

// Runs the tool and measures it: wall time and its own peak resident size.
// Its standard output and error go to `log`.
Measured run(const QStringList& args, const QString& log) {
    std::vector<QByteArray> bytes;
    bytes.push_back(QByteArrayLiteral(ZELV_RESULTS_PATH));
    for (const QString& arg : args)
        bytes.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray logName = log.toLocal8Bit();

    Measured m;
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen(logName.constData(), "w", stdout) || dup2(fileno(stdout), 2) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m.peakKiB = usage.ru_maxrss; // KiB on Linux
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    m.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return m;
}

QByteArray lastLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The counts line is the last but the skipped blocks' lines before it.
    file.seek(std::max<qint64>(0, file.size() - 4096));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.last();
}

void report(const char* what, const Measured& m, const QString& log) {
    std::printf("%-34s %7.1f s (CPU %6.1f s)  peak %6.1f MB  exit %d  %s\n", what, m.seconds,
                m.cpuSeconds, double(m.peakKiB) / 1024.0, m.status, lastLine(log).constData());
    std::fflush(stdout);
}

// A daily file of `count` sample runs, one a minute on the six units.
bool writeBlocks(const QString& path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QDateTime first(QDate(2024, 12, 15), QTime(0, 0), QTimeZone::utc());
    for (int n = 0; n < count; ++n) {
        UnitRecord u;
        u.m_unitIndex = n % 6;
        u.m_tubeNo = 1 + n % 40;
        u.m_sampleNo = n;
        u.m_blankTime = 95.0f;
        u.m_sampleWeight = 0.25f;
        const float times[] = {137.5f + float(n % 7) / 100.0f, 138.0f, 138.5f};
        takeResult(u, times, 3, first.addSecs(60 * qint64(n)).toSecsSinceEpoch());
        computeFigures(u, kMethodGb11);
        if (file.write(reportBlock(u, kMethodGb11, 1)) < 0)
            return false;
    }
    return true;
}

// `megabytes` of bare time lines.
bool writeHeaders(const QString& path, int megabytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line = toGbk(QStringLiteral("   测定时间: 2024-12-15 09:30\r\n"));
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += line;
    for (int i = 0; i < megabytes; ++i)
        if (file.write(chunk) < 0)
            return false;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int blocks = 100000;
    int headersMb = 100;
    QString db;
    QString dir;
    bool keep = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--blocks"))
            blocks = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--headers-mb"))
            headersMb = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--db"))
            db = args[i + 1];
        else if (args[i] == QLatin1String("--dir"))
            dir = args[i + 1];
        else if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1] == QLatin1String("1");
    }
    QTemporaryDir temp((dir.isEmpty() ? QDir::tempPath() : dir) +
                       QStringLiteral("/import-bench-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    temp.setAutoRemove(!keep);
    if (db.isEmpty())
        db = temp.filePath(QStringLiteral("store.sqlite"));
    const QString log = temp.filePath(QStringLiteral("log.txt"));
    const QString daily = temp.filePath(QStringLiteral("241215.txt"));
    const QString headers = temp.filePath(QStringLiteral("headers.txt"));

    std::printf("store %s\n", qPrintable(db));
    if (!writeBlocks(daily, blocks)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(daily));
        return 1;
    }
    const QByteArray what = QByteArray::number(blocks) + " blocks, first import";
    report(what.constData(),
           run({QStringLiteral("--db"), db, QStringLiteral("import"), daily}, log), log);
    report("the same again (all already there)",
           run({QStringLiteral("--db"), db, QStringLiteral("import"), daily}, log), log);
    if (headersMb > 0) {
        if (!writeHeaders(headers, headersMb)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(headers));
            return 1;
        }
        const QByteArray name = QByteArray::number(headersMb) + " MB of bare time lines";
        // Every line is a block cut off, named on standard error: to a file.
        report(name.constData(),
               run({QStringLiteral("--db"), db, QStringLiteral("import"), headers}, log), log);
    }
    std::printf("goal: 10^5 blocks into SQLite on disk in at most 30 s, peak at most 100 MB\n");
    return 0;
}
