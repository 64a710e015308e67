// The appending of report blocks to the files: create, append, never
// truncate, the operator's messages, and two programs writing to one file;
// and the blocks against printf and the C library's conversion on random runs.
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"
#include "ui/MessageBox.h"
#include "ui/ReportWriter.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ReportCases.h"

namespace {
// An independent writer for the comparison below: the rows as printf formats
// into a UTF-8 text, converted to code page 936 by the C library's iconv.
std::string gbk(const std::string& utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    std::string in = utf8, out(utf8.size() * 2, '\0');
    char* inp = in.data();
    char* outp = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string printf(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, args...);
    return buffer;
}

std::string referenceBlock(const UnitRecord& u, int method, int port) {
    const std::time_t t = std::time_t(u.m_resultTime);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof(when), "%Y-%m-%d %H:%M", &local);

    std::string s = printf("\n   测定时间: %s", when);
    s += printf("\n   通道号  : COM%d-%2d单元", port, u.m_unitIndex + 1);
    s += printf("\n   粘度管号: %03d", u.m_tubeNo);
    if (u.m_mode != 0) {
        s += printf("\n   样品号  : %08d", u.m_sampleNo);
        s += printf("\n   测试次数: %d", u.m_timeCount);
        s += printf("\n   空白时间: %#6.2fs", double(u.m_blankTime));
        s += printf("\n   样品重量: %#6.4fg", double(u.m_sampleWeight));
    } else {
        s += printf("\n   测试次数: %d", u.m_timeCount);
    }
    for (int i = 1; i <= u.m_timeCount; ++i)
        s += printf("\n   %2d------  %#6.2fs", i, double(u.m_time[i - 1]));
    if (u.m_mode == 0) {
        s += printf("\n   平均时间: %#6.2fs\n\n\n", double(u.m_avgTime));
    } else {
        s += printf("\n   平均时间: %#6.2fs", double(u.m_avgTime));
        if (method == 4) {
            s += printf("\n       粘数: %#6.2f(mL/g)", double(u.m_result));
            s += printf("\n        K值: %#6.2f", double(u.m_kValue));
            s += printf("\n 平均聚合度: %#6.2f\n\n\n", double(u.m_polyDegree));
        } else {
            s += printf("\n   特性粘度: %#6.4f(dl/g)\n\n\n", double(u.m_result));
        }
    }
    std::string crlf;
    for (char c : s)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return gbk(crlf);
}
} // namespace

TEST(ReportBlock, AgreesWithPrintfOnRandomRuns) {
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937 random(31);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    auto integer = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int i = 0; i < 400; ++i) {
        RunCase run;
        run.mode = integer(0, 3) ? 1 : 0;
        run.method = integer(0, 5);
        run.port = integer(1, 2);
        run.unit = integer(1, 6);
        run.tube = integer(0, 999);
        run.sample = integer(0, 99999999);
        run.blank = uniform(20.0f, 1500.0f);
        run.weight = uniform(0.05f, 2.0f);
        run.times.resize(size_t(integer(1, 5)));
        const float ratio = uniform(1.0f, 3.0f);
        for (float& t : run.times)
            t = run.blank * ratio * uniform(0.98f, 1.02f);
        run.at = integer(946684800, 2000000000);
        const UnitRecord unit = recordOf(run);
        const QByteArray block = reportBlock(unit, run.method, run.port);
        ASSERT_EQ(block.toStdString(), referenceBlock(unit, run.method, run.port))
            << "run " << i << ", method " << run.method << ", mode " << run.mode;
    }
}

namespace {
class ReportFile : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        setMessageBoxHook(
            [this](const QString& caption, const QString& text, QMessageBox::Icon icon) {
                boxes.append(caption + '|' + text);
                EXPECT_EQ(icon, QMessageBox::Warning);
            });
    }
    void TearDown() override {
        setMessageBoxHook({});
        QDir::setCurrent(previous);
    }
    QString pathOf(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString previous;
    QStringList boxes;
};
} // namespace

// The bare names land in the current directory; the first report of a day
// creates its file, the next appends, and other days' files stay as they were.
TEST_F(ReportFile, CreatesThenAppendsPerDay) {
    RunCase first{.tube = 1, .times = {138.0f}, .at = utc(2024, 5, 8, 23, 59)};
    RunCase second{.tube = 2, .times = {139.0f}, .at = utc(2024, 5, 8, 23, 59, 30)};
    RunCase nextDay{.tube = 3, .times = {140.0f}, .at = utc(2024, 5, 9, 0, 0, 5)};
    RunCase blank{.mode = 0, .tube = 4, .times = {100.0f}, .at = utc(2024, 5, 9, 0, 1)};
    for (const RunCase& run : {first, second, nextDay, blank})
        writeReportFile(nullptr, reportFileName(recordOf(run)), reportOf(run));

    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(readAll(pathOf("240508.txt")), reportOf(first) + reportOf(second));
    EXPECT_EQ(readAll(pathOf("240509.txt")), reportOf(nextDay));
    EXPECT_EQ(readAll(pathOf(QStringLiteral("空白.txt"))), reportOf(blank));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(ReportFile, ExistingContentIsKept) {
    const QByteArray earlier = "written by an earlier version\r\n";
    writeAll(pathOf("240508.txt"), earlier);
    EXPECT_EQ(appendReport("240508.txt", "\r\nblock\r\n\r\n\r\n"), ReportWriteResult::Written);
    EXPECT_EQ(readAll(pathOf("240508.txt")), earlier + "\r\nblock\r\n\r\n\r\n");
}

// Only regular files take reports: a folder, a pipe (with or without a reader;
// opening one must not hang the window) or a device bearing the name is
// refused as a file that cannot be opened, and nothing reaches it.
TEST_F(ReportFile, FailuresShowTheirMessageAndReturn) {
    QDir(dir.path()).mkdir("240508.txt"); // exists and reads, but cannot be appended to
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf("240509.txt")).constData(), 0666), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf("240510.txt")).constData(), 0666), 0);
    // A reader on the second pipe: an open for writing would succeed there.
    const int reader =
        ::open(QFile::encodeName(pathOf("240510.txt")).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const QString opening = QStringLiteral("ZELV|打开文件出错！");
    const struct {
        QString path;
        ReportWriteResult result;
        QString message;
    } cases[] = {
        {"240508.txt", ReportWriteResult::OpenFailed, opening},
        {"240509.txt", ReportWriteResult::OpenFailed, opening},
        {"240510.txt", ReportWriteResult::OpenFailed, opening},
        {"/dev/null", ReportWriteResult::OpenFailed, opening},
        {"missing/240508.txt", ReportWriteResult::CreateFailed,
         QStringLiteral("ZELV|创建文件出错!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(appendReport(c.path, "block"), c.result);
        boxes.clear();
        writeReportFile(nullptr, c.path, "block");
        EXPECT_EQ(boxes, QStringList{c.message});
    }
    char got[16];
    EXPECT_LE(::read(reader, got, sizeof got), 0);
    ::close(reader);
    EXPECT_FALSE(QFile::exists(pathOf("missing")));
}

// A full disk, made by a file-size limit: the part that fits stays, the
// operator is told that the report is incomplete.
TEST_F(ReportFile, AFullDiskIsReported) {
    writeAll(pathOf("240508.txt"), "earlier\r\n");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    rlimit limit = previousLimit;
    limit.rlim_cur = 12;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    writeReportFile(nullptr, "240508.txt", "\r\nblock\r\n\r\n\r\n");
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("ZELV|写入文件出错！本次报告不完整，请检查磁盘空间。")});
    EXPECT_EQ(readAll(pathOf("240508.txt")), "earlier\r\n\r\nb");
}

// A file that exists but cannot be read is never created anew over itself.
TEST_F(ReportFile, UnreadableFileIsNotTruncated) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QByteArray earlier = "keep me\r\n";
    writeAll(pathOf("240508.txt"), earlier);
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf("240508.txt")).constData(), 0200), 0);
    EXPECT_EQ(appendReport("240508.txt", "block"), ReportWriteResult::CreateFailed);
    ::chmod(QFile::encodeName(pathOf("240508.txt")).constData(), 0600);
    EXPECT_EQ(readAll(pathOf("240508.txt")), earlier);
}

namespace {
// The other program holding the file's lock.
struct Holder {
    explicit Holder(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0644)) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
    }
    ~Holder() { ::close(fd); }
    int fd;
};
} // namespace

TEST_F(ReportFile, WaitsForTheOtherProgramsLock) {
    const QString path = pathOf("240508.txt");
    auto holder = std::make_unique<Holder>(path);
    ReportWriteResult result{};
    std::thread writer([&] { result = appendReport(path, "\r\nours\r\n\r\n\r\n"); });

    // While the other program holds the file, our block does not appear.
    EXPECT_FALSE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, 300));
    ASSERT_EQ(::write(holder->fd, "theirs", 6), 6);
    holder.reset();
    writer.join();

    EXPECT_EQ(result, ReportWriteResult::Written);
    EXPECT_EQ(readAll(path), "theirs\r\nours\r\n\r\n\r\n");
}

// A lock held far longer than a report takes is not another station's; the
// report is appended after the bounded wait rather than lost.
TEST_F(ReportFile, AppendsAfterTheBoundedWait) {
    const QString path = pathOf("240508.txt");
    Holder holder(path);
    EXPECT_EQ(appendReport(path, "block"), ReportWriteResult::Written);
    EXPECT_EQ(readAll(path), "block");
}

// Two stations (COM1 and COM2) in one folder, many reports at once: every
// block arrives whole, none is lost, none is split by another.
TEST_F(ReportFile, TwoProgramsAppendingAtOnceLoseNothing) {
    const QString path = pathOf("240508.txt");
    std::vector<QByteArray> expected;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 32; ++i) {
        const int port = 1 + i % 2;
        const int unit = 1 + (i / 2) % 6;
        const int sample = 1000 + i;
        RunCase run{.method = 1 + i % 4,
                    .port = port,
                    .unit = unit,
                    .tube = i,
                    .sample = sample,
                    .blank = 100.0f,
                    .weight = 0.125f,
                    .times = {138.0f + float(i), 137.5f, 139.25f, 138.75f, 140.0f}};
        expected.push_back(reportOf(run));

        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TZ", "UTC");
        process->setProcessEnvironment(env);
        QStringList args{"--method", QString::number(run.method),
                         "--blank",  "100",
                         "--weight", "0.125",
                         "--report", path,
                         "--at",     "2024-05-08 09:30",
                         "--port",   QString::number(port),
                         "--unit",   QString::number(unit),
                         "--tube",   QString::number(i),
                         "--sample", QString::number(sample)};
        for (float t : run.times)
            args << QString::number(double(t), 'g', 9);
        process->start(ZELV_CALC_PATH, args);
        processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
        ASSERT_TRUE(process->waitForFinished(60000));
        ASSERT_EQ(process->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    // Walk the file: every position must start one of the blocks, each once.
    const QByteArray file = readAll(path);
    std::vector<bool> seen(expected.size(), false);
    qsizetype at = 0;
    while (at < file.size()) {
        bool matched = false;
        for (size_t i = 0; i < expected.size() && !matched; ++i) {
            if (!seen[i] && QByteArrayView(file).sliced(at).startsWith(expected[i])) {
                seen[i] = true;
                at += expected[i].size();
                matched = true;
            }
        }
        ASSERT_TRUE(matched) << "no whole block at byte " << at;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), qsizetype(expected.size()));
}
