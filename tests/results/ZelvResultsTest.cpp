// zelv-results and zelv-calc's corrections as processes: the export's bytes,
// its filters and encodings, where it writes (whole files, devices, pipes,
// links, a full disk), verify's verdict and exit status, import (on both
// databases: damaged blocks, files that are no report, runs the station
// recorded itself, batches beside a writing station), and a correction
// recorded as a new row.
#include "TestStores.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/Protocol.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "core/text/Gbk.h"
#include "core/unit/FieldText.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/NumberText.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

void startTool(QProcess& process, const char* program, const QStringList& args,
               const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZELV_RESULTS_DB"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QString::fromLatin1(program), args);
}

Outcome finish(QProcess& process, int ms = 30000) {
    EXPECT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(ms));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

Outcome runTool(const char* program, const QStringList& args, const QString& folder) {
    QProcess process;
    startTool(process, program, args, folder);
    return finish(process);
}

// A run whose every text field tests the CSV quoting or the encodings.
RunRecord fixedRun() {
    RunRecord r;
    r.runId = QStringLiteral("0f1e2d3c-0000-4000-8000-000000000001");
    r.recordedAt = QStringLiteral("2026-12-15T08:30:05.120Z");
    r.host = QStringLiteral("qc-lab, bench \"2\"");
    r.port = QStringLiteral("COM1");
    r.unit = 3;
    r.method = 4;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("008");
    r.sample = QStringLiteral("00000012");
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    r.warmups = {137.9f};
    r.times = {137.5f, 138.0f};
    r.average = 137.75f;
    r.relativeViscosity = 1.45f;
    r.result = 180.0f;
    r.kValue = 87.65f;
    r.polymerisation = 2243.31f;
    r.endReason = RunRecord::kEndResult;
    r.reportFile = QStringLiteral("/lab/241215.txt");
    r.reportMinute = QStringLiteral("2024-12-15 09:31");
    r.programVersion = QStringLiteral("1.2");
    r.operatorName = QStringLiteral("张工");
    r.correctionReason = QStringLiteral("line one\nline two");
    return r;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What a path names on the disk, the link itself for a link.
std::string fileKind(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "missing";
    if (S_ISCHR(st.st_mode))
        return "character device " + std::to_string(major(st.st_rdev)) + ":" +
               std::to_string(minor(st.st_rdev));
    if (S_ISFIFO(st.st_mode))
        return "pipe";
    if (S_ISLNK(st.st_mode))
        return "link";
    return S_ISREG(st.st_mode) ? "regular file" : "other";
}

// A character device of the test's own, the same device as /dev/<name>: an
// export that replaced it would replace this node, not the machine's. Where
// the kernel refuses to make one, the machine's own.
QString deviceNode(const QString& folder, const QString& name, unsigned major, unsigned minor) {
    const QString path = folder + QLatin1Char('/') + name;
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(major, minor)) == 0)
        return path;
    return QStringLiteral("/dev/") + name;
}

// Reads a named pipe on a thread of its own, as another program would, until
// the writer closes it or 30 s have passed.
class PipeReader {
public:
    explicit PipeReader(const QString& path) : m_thread([this, path] { read(path); }) {}
    ~PipeReader() {
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray bytes() {
        if (m_thread.joinable())
            m_thread.join();
        return m_bytes;
    }

private:
    void read(const QString& path) {
        // Opened without waiting for a writer; poll() reports the hang-up
        // only once a writer has come and gone.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            pollfd ready{fd, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                m_bytes.append(buffer, qsizetype(n));
            else if (n == 0 || errno != EAGAIN)
                break;
        }
        ::close(fd);
    }

    QByteArray m_bytes;
    std::thread m_thread;
};

// A tmpfs of 16 KiB on `folder` while it lives, so that a disk really fills.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const QString& folder) : m_folder(folder) {
        QDir().mkpath(folder);
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16k", "tmpfs", folder});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
                    mount.exitCode() == 0;
        m_refusal = (mount.errorString() + QLatin1Char(' ') +
                     QString::fromLocal8Bit(mount.readAllStandardError()))
                        .trimmed()
                        .toStdString();
    }
    ~SmallFilesystem() {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }
    const std::string& refusal() const { return m_refusal; }

private:
    QString m_folder;
    bool m_mounted = false;
    std::string m_refusal;
};

class ZelvResults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_test.available());
        QString error;
        ASSERT_TRUE(m_store.open(*StoreLocation::parse(m_test.url(), &error), &error))
            << error.toStdString();
    }
    void add(RunRecord run) {
        QString error;
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    Outcome results(const QStringList& args) {
        return runTool(ZELV_RESULTS_PATH, QStringList{"--db", m_test.url()} + args,
                       m_test.folder());
    }

    QString inFolder(const QString& name) const {
        return m_test.folder() + QLatin1Char('/') + name;
    }

    TestStore m_test{QStringLiteral("sqlite")};
    ResultsStore m_store;
};

TEST_F(ZelvResults, ExportsCsvPerRfc4180AndJsonLinesWithEveryField) {
    add(fixedRun());
    const Outcome csv = results({"export"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    // The chain hash of this content is part of the reference: a change in
    // what the hash covers would leave every stored chain unverifiable.
    const QByteArray expected =
        "run_id,recorded_at,host,port,unit,method,mode,tube,sample,blank_time,weight,"
        "w1,w2,w3,w4,w5,t1,t2,t3,t4,t5,average,relative_viscosity,result,k_value,polymerisation,"
        "end_reason,report_file,report_minute,program_version,operator,imported,corrects,"
        "correction_reason,checks,previous_hash,hash\r\n"
        "0f1e2d3c-0000-4000-8000-000000000001,2026-12-15T08:30:05.120Z,\"qc-lab, bench \"\"2\"\"\","
        "COM1,3,4,sample,008,00000012,95,0.25,137.9,,,,,137.5,138,,,,137.75,1.45,180,87.65,2243.31,"
        "result,/lab/241215.txt,2024-12-15 09:31,1.2,\xE5\xBC\xA0\xE5\xB7\xA5,0,,"
        "\"line one\nline two\",,"
        "0000000000000000000000000000000000000000000000000000000000000000,"
        "HASH\r\n";
    const QByteArray hash = csv.out.right(66).left(64);
    EXPECT_EQ(csv.out, QByteArray(expected).replace("HASH", hash));
    EXPECT_EQ(hash.toStdString(),
              "b930247b559a7c44015033ae9074580c5867e62223b56e692c8ddda68f4c120e");

    const Outcome json = results({"export", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0);
    const std::optional<RunRecord> back = RunRecord::fromJson(json.out.trimmed());
    ASSERT_TRUE(back);
    RunRecord stored = fixedRun();
    stored.previousHash = kGenesisHash;
    stored.hash = QString::fromLatin1(hash);
    EXPECT_EQ(*back, stored);
    EXPECT_TRUE(json.out.startsWith("{\"run_id\":")); // the fields in their order
}

TEST_F(ZelvResults, EncodesForSpreadsheetsAndForGbkProgramsAndWritesFilesWhole) {
    add(fixedRun());
    // The same text as the UTF-8 reference above, byte for byte.
    const QByteArray utf8 = results({"export"}).out;
    const Outcome bom = results({"export", "--encoding", "utf-8-bom"});
    EXPECT_EQ(bom.out, "\xEF\xBB\xBF" + utf8);
    const Outcome gbk = results({"export", "--encoding", "gbk"});
    EXPECT_EQ(gbk.out, toGbk(QString::fromUtf8(utf8)));
    EXPECT_TRUE(gbk.out.contains(toGbk(QStringLiteral(",张工,"))));
    EXPECT_FALSE(gbk.out.contains(QStringLiteral("张工").toUtf8()));
    QString error;
    const std::optional<RunRecord> stored = m_store.find(fixedRun().runId, &error);
    ASSERT_TRUE(stored);
    EXPECT_EQ(results({"export", "--format", "json"}).out, stored->toJson() + '\n');

    const Outcome toFile = results({"export", "--format", "json", "-o", "out.json"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    QFile file(m_test.folder() + QStringLiteral("/out.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 1);
    const Outcome nowhere = results({"export", "-o", "/nonexistent/folder/out.csv"});
    EXPECT_EQ(nowhere.exitCode, 3);
}

namespace {
// The full device as the program names it: Qt's words for the error, which
// are Chinese in the program's Chinese (Qt's own translation) and English
// in English.
bool saysDeviceFull(const QByteArray& err) {
    return err.contains("No space left on device") ||
           QString::fromUtf8(err).contains(QStringLiteral("设备中已没有剩余空间"));
}
} // namespace

TEST_F(ZelvResults, AFullDiskLeavesNoFileBehindAndSaysSo) {
    for (int n = 1; n <= 60; ++n) { // some 24 KiB of CSV
        RunRecord r = fixedRun();
        r.runId = QStringLiteral("run-%1").arg(n);
        add(r);
    }
    const QString folder = inFolder(QStringLiteral("small"));
    const SmallFilesystem small(folder);
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << small.refusal()
                     << "); a full device is still tested through /dev/full in "
                        "WritesDevicesAndPipesInPlace";
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/runs.csv"), "old\r\n"));

    const Outcome over = results({"export", "-o", folder + QStringLiteral("/runs.csv")});
    EXPECT_EQ(over.exitCode, 3);
    EXPECT_TRUE(saysDeviceFull(over.err)) << over.err.constData();
    EXPECT_TRUE(over.err.contains("runs.csv is left as it was")) << over.err.constData();
    EXPECT_EQ(readFile(folder + QStringLiteral("/runs.csv")), "old\r\n");

    const Outcome fresh =
        results({"export", "--format", "json", "-o", folder + QStringLiteral("/new.json")});
    EXPECT_EQ(fresh.exitCode, 3);
    EXPECT_TRUE(saysDeviceFull(fresh.err)) << fresh.err.constData();
    EXPECT_TRUE(fresh.err.contains("no file was made")) << fresh.err.constData();
    // No temporary left either.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("runs.csv")});
}

TEST_F(ZelvResults, WritesDevicesAndPipesInPlace) {
    add(fixedRun());
    const QByteArray expected = results({"export"}).out;
    ASSERT_FALSE(expected.isEmpty());

    const QString null = deviceNode(m_test.folder(), QStringLiteral("null"), 1, 3);
    const Outcome toNull = results({"export", "-o", null});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err.constData();
    EXPECT_EQ(fileKind(null), "character device 1:3");
    ASSERT_EQ(::symlink(QFile::encodeName(null).constData(),
                        QFile::encodeName(inFolder(QStringLiteral("quiet"))).constData()),
              0);
    const Outcome throughLink = results({"export", "-o", "quiet"});
    EXPECT_EQ(throughLink.exitCode, 0) << throughLink.err.constData();
    EXPECT_EQ(fileKind(inFolder(QStringLiteral("quiet"))), "link");
    EXPECT_EQ(fileKind(null), "character device 1:3");

    const QString full = deviceNode(m_test.folder(), QStringLiteral("full"), 1, 7);
    const Outcome toFull = results({"export", "-o", full});
    EXPECT_EQ(toFull.exitCode, 3);
    EXPECT_TRUE(saysDeviceFull(toFull.err)) << toFull.err.constData();
    EXPECT_TRUE(toFull.err.contains("is incomplete")) << toFull.err.constData();
    EXPECT_EQ(fileKind(full), "character device 1:7");

    const QString pipe = inFolder(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    PipeReader reader(pipe);
    const Outcome toPipe = results({"export", "-o", pipe});
    EXPECT_EQ(toPipe.exitCode, 0) << toPipe.err.constData();
    EXPECT_EQ(reader.bytes(), expected);
    EXPECT_EQ(fileKind(pipe), "pipe");
}

TEST_F(ZelvResults, WritesTheFileALinkNamesAndKeepsTheLink) {
    add(fixedRun());
    const QByteArray expected = results({"export"}).out;
    const Outcome dash = results({"export", "-o", "-"});
    EXPECT_EQ(dash.exitCode, 0);
    EXPECT_EQ(dash.out, expected);

    ASSERT_TRUE(QDir(m_test.folder()).mkdir(QStringLiteral("shared")));
    ASSERT_TRUE(writeFile(inFolder(QStringLiteral("shared/runs.csv")), "old\r\n"));
    struct Case {
        const char* link;
        const char* pointsTo; // relative to the link's folder
        const char* written;
    };
    for (const Case& c : {Case{"to-old.csv", "shared/runs.csv", "shared/runs.csv"},
                          Case{"to-new.csv", "shared/new.csv", "shared/new.csv"},
                          Case{"chained.csv", "to-old.csv", "shared/runs.csv"}}) {
        const QString link = inFolder(QString::fromLatin1(c.link));
        ASSERT_EQ(::symlink(c.pointsTo, QFile::encodeName(link).constData()), 0);
        QFile::remove(inFolder(QString::fromLatin1(c.written)));
        ASSERT_TRUE(writeFile(inFolder(QString::fromLatin1(c.written)), "old\r\n"));
        const Outcome o = results({"export", "-o", QString::fromLatin1(c.link)});
        EXPECT_EQ(o.exitCode, 0) << c.link << ": " << o.err.constData();
        EXPECT_EQ(fileKind(link), "link") << c.link;
        EXPECT_EQ(readFile(inFolder(QString::fromLatin1(c.written))), expected) << c.link;
    }
    EXPECT_EQ(QDir(inFolder(QStringLiteral("shared")))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("new.csv"), QStringLiteral("runs.csv")}));
}

TEST_F(ZelvResults, CsvTextCellsNeverReadAsFormulasAndControlCharactersAreQuoted) {
    struct Case {
        QString operatorName;
        QByteArray cell; // as the CSV holds it
    };
    const Case cases[] = {
        {QStringLiteral("=cmd|' /C calc'!A0"), "'=cmd|' /C calc'!A0"},
        {QStringLiteral("+1+1"), "'+1+1"},
        {QStringLiteral("-2+3"), "'-2+3"},
        {QStringLiteral("@SUM(A1:A9)"), "'@SUM(A1:A9)"},
        {QStringLiteral("\t=1"), "\"'\t=1\""},
        {QStringLiteral("\r=1"), "\"'\r=1\""},
        {QStringLiteral("=1,2"), "\"'=1,2\""},
        {QStringLiteral("a=b"), "a=b"}, // only the first character counts
        {QStringLiteral("'=quoted"), "'=quoted"},
        {QStringLiteral("tab\there"), "\"tab\there\""},
        {QStringLiteral("bell\a"), "\"bell\a\""},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("x"), QByteArray("\"nul\0x\"", 7)},
        {QStringLiteral("del\x7f"), "\"del\x7f\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        RunRecord r = fixedRun();
        r.runId = QStringLiteral("hostile-%1").arg(++n);
        r.operatorName = c.operatorName;
        add(r);
    }
    // Text fields are guarded whichever they are; numbers never.
    RunRecord numbers = fixedRun();
    numbers.runId = QStringLiteral("numbers");
    numbers.host = QStringLiteral("@host");
    numbers.sample = QStringLiteral("-0012");
    numbers.weight = -1.5f;
    numbers.kValue = -87.65f;
    add(numbers);

    const Outcome csv = results({"export"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.constData();
    for (const Case& c : cases) // the operator, then imported (0) and corrects (empty)
        EXPECT_TRUE(csv.out.contains("," + c.cell + ",0,,"))
            << c.operatorName.toStdString() << " not as " << c.cell.toStdString();
    EXPECT_TRUE(csv.out.contains("numbers,2026-12-15T08:30:05.120Z,'@host,COM1,"));
    EXPECT_TRUE(csv.out.contains(",008,'-0012,95,-1.5,137.9,"));
    EXPECT_TRUE(csv.out.contains(",180,-87.65,2243.31,"));

    // JSON is no spreadsheet's: its strings stay as they are.
    const Outcome json = results({"export", "--format", "json"});
    const std::optional<RunRecord> first = RunRecord::fromJson(json.out.split('\n').first());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->operatorName, cases[0].operatorName);
}

TEST_F(ZelvResults, RefusesWhatGbkCannotHoldNamingTheRowAndField) {
    RunRecord plain = fixedRun();
    plain.operatorName = QStringLiteral("张工€");
    add(plain);
    RunRecord emoji = fixedRun();
    emoji.runId = QStringLiteral("run-emoji");
    emoji.unit = 4;
    emoji.operatorName = QStringLiteral("😀emoji€");
    add(emoji);
    ASSERT_TRUE(writeFile(inFolder(QStringLiteral("runs.csv")), "old\r\n"));

    for (const char* format : {"csv", "json"}) {
        const Outcome over =
            results({"export", "--format", format, "--encoding", "gbk", "-o", "runs.csv"});
        EXPECT_EQ(over.exitCode, 3) << format;
        EXPECT_TRUE(over.err.contains("the operator of row 2 (run run-emoji)"))
            << over.err.constData();
        EXPECT_TRUE(over.err.contains("--encoding utf-8-bom")) << over.err.constData();
        EXPECT_TRUE(over.err.contains("runs.csv is left as it was")) << over.err.constData();
        EXPECT_EQ(readFile(inFolder(QStringLiteral("runs.csv"))), "old\r\n");
    }
    const Outcome fresh = results({"export", "--encoding", "gbk", "-o", "new.csv"});
    EXPECT_EQ(fresh.exitCode, 3);
    EXPECT_FALSE(QFile::exists(inFolder(QStringLiteral("new.csv"))));
    const Outcome piped = results({"export", "--encoding", "gbk"});
    EXPECT_EQ(piped.exitCode, 3);
    EXPECT_TRUE(piped.err.contains("the output is incomplete")) << piped.err.constData();
    // GBK holds 张 and € (0x80): the first run alone is exported as it is.
    const Outcome first = results({"export", "--encoding", "gbk", "--unit", "3"});
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_TRUE(first.out.contains(toGbk(QStringLiteral(",张工€,"))));

    const Outcome bom = results({"export", "--encoding", "utf-8-bom"});
    EXPECT_EQ(bom.exitCode, 0);
    EXPECT_TRUE(bom.out.contains(QStringLiteral(",😀emoji€,").toUtf8()));
}

TEST_F(ZelvResults, FiltersTheExport) {
    for (int n = 1; n <= 4; ++n) {
        RunRecord r = fixedRun();
        r.runId = QStringLiteral("run-%1").arg(n);
        r.unit = n;
        r.tube = QStringLiteral("%1").arg(n % 2 ? 8 : 9, 3, 10, QLatin1Char('0'));
        r.mode = n == 4 ? QStringLiteral("blank") : QStringLiteral("sample");
        if (n == 4)
            r.sample.clear();
        r.recordedAt = QStringLiteral("2026-12-1%1T10:00:00.000Z").arg(n);
        add(r);
    }
    const auto exported = [this](const QStringList& filter) {
        const Outcome o = results(QStringList{"export", "--format", "json"} + filter);
        EXPECT_EQ(o.exitCode, 0) << o.err.constData();
        QStringList ids;
        for (const QByteArray& line : o.out.split('\n'))
            if (const auto run = RunRecord::fromJson(line))
                ids << run->runId;
        return ids.join(QLatin1Char(' '));
    };
    EXPECT_EQ(exported({"--tube", "8"}), QStringLiteral("run-1 run-3"));
    EXPECT_EQ(exported({"--unit", "2"}), QStringLiteral("run-2"));
    EXPECT_EQ(exported({"--mode", "blank"}), QStringLiteral("run-4"));
    EXPECT_EQ(exported({"--from", "2026-12-12", "--to", "2026-12-13"}),
              QStringLiteral("run-2 run-3"));
    EXPECT_EQ(exported({"--sample", "12", "--tube", "009"}), QStringLiteral("run-2"));
}

TEST_F(ZelvResults, VerifySaysWholeOrNamesTheBrokenRow) {
    for (int n = 1; n <= 3; ++n) {
        RunRecord r = fixedRun();
        r.runId = QStringLiteral("run-%1").arg(n);
        add(r);
    }
    const Outcome whole = results({"verify"});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_TRUE(whole.out.startsWith("whole: 3 rows")) << whole.out.constData();

    ASSERT_EQ(m_test.raw(QStringLiteral("DROP TRIGGER runs_no_update; "
                                        "UPDATE runs SET weight = 0.5 WHERE run_id = 'run-2'")),
              QString());
    const Outcome broken = results({"verify"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.out,
              "broken at row 2 (run run-2): its content was changed after it was recorded\n");
}

TEST_F(ZelvResults, ImportsReportFilesOnce) {
    UnitRecord u;
    u.m_unitIndex = 2;
    u.m_tubeNo = 8;
    u.m_sampleNo = 12;
    u.m_blankTime = 95.0f;
    u.m_sampleWeight = 0.25f;
    const float times[] = {137.5f, 138.0f};
    takeResult(u, times, 2,
               QDateTime(QDate(2024, 12, 15), QTime(9, 30), QTimeZone::utc()).toSecsSinceEpoch());
    computeFigures(u, 1);
    QFile file(m_test.folder() + QStringLiteral("/241215.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reportBlock(u, 1, 1) + reportBlock(u, 1, 1));
    file.close();

    const Outcome first = results({"import", "241215.txt"});
    EXPECT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.out, "241215.txt: 2 added, 0 already there, 0 skipped\n");
    const Outcome again = results({"import", "241215.txt"});
    EXPECT_EQ(again.out, "241215.txt: 0 added, 2 already there, 0 skipped\n");
    const Outcome missing = results({"import", "nothing.txt"});
    EXPECT_EQ(missing.exitCode, 3);
    QString error;
    EXPECT_EQ(m_store.count({}, &error), 2);
}

TEST_F(ZelvResults, RefusesBadArgumentsAndAPasswordInTheUrl) {
    for (const QStringList& args :
         {QStringList{"export", "--unit", "7"}, QStringList{"export", "--from", "15.12.2026"},
          QStringList{"export", "--format", "xml"}, QStringList{"verify", "extra"},
          QStringList{"import"}, QStringList{"rewrite"}}) {
        const Outcome o = results(args);
        EXPECT_EQ(o.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(o.out.isEmpty());
    }
    const Outcome secret =
        runTool(ZELV_RESULTS_PATH, {"--db", "postgresql://lab:s3cret@db.example/qc", "verify"},
                m_test.folder());
    EXPECT_EQ(secret.exitCode, 2);
    EXPECT_TRUE(secret.err.contains("PGPASSWORD"));
    EXPECT_FALSE(secret.err.contains("s3cret"));
}

TEST_F(ZelvResults, ACorrectionIsANewRowNamingTheRunAndTheReason) {
    RunRecord original = fixedRun();
    original.method = 1;
    original.kValue.reset();
    original.polymerisation.reset();
    add(original);
    const Outcome calc = runTool(ZELV_CALC_PATH,
                                 {"--db", m_test.url(), "--correct", original.runId, "--reason",
                                  "称量错误", "--weight", "0.2", "--json"},
                                 m_test.folder());
    ASSERT_EQ(calc.exitCode, 0) << calc.err.constData();

    std::vector<RunRecord> rows;
    QString error;
    m_store.select(
        {},
        [&](const RunRecord& r) {
            rows.push_back(r);
            return true;
        },
        &error);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], [&] {
        RunRecord unchanged = original;
        unchanged.previousHash = rows[0].previousHash;
        unchanged.hash = rows[0].hash;
        return unchanged;
    }());
    const RunRecord& correction = rows[1];
    EXPECT_EQ(correction.corrects, original.runId);
    EXPECT_EQ(correction.correctionReason, QStringLiteral("称量错误"));
    EXPECT_EQ(correction.weight, 0.2f);
    EXPECT_EQ(correction.times, original.times);
    EXPECT_FALSE(correction.operatorName.isEmpty());
    UnitRecord u;
    u.m_blankTime = 95.0f;
    u.m_sampleWeight = 0.2f;
    takeResult(u, original.times.data(), 2, 0);
    computeFigures(u, 1);
    EXPECT_EQ(correction.result, u.m_result);
    EXPECT_TRUE(calc.out.contains("\"result\": ")) << calc.out.constData();

    const Outcome noReason = runTool(
        ZELV_CALC_PATH, {"--db", m_test.url(), "--correct", original.runId}, m_test.folder());
    EXPECT_EQ(noReason.exitCode, 2);
    const Outcome unknown =
        runTool(ZELV_CALC_PATH, {"--db", m_test.url(), "--correct", "no-such-run", "--reason", "x"},
                m_test.folder());
    EXPECT_EQ(unknown.exitCode, 3);
}

// A sample run of unit 3 as the station ends it, `minute` minutes into
// 2024-12-15 (UTC, as the tools run).
UnitRecord finishedRun(int sample, int minute, std::vector<float> times = {137.5f, 138.0f}) {
    UnitRecord u;
    u.m_unitIndex = 2;
    u.m_tubeNo = 8;
    u.m_sampleNo = sample;
    u.m_blankTime = 95.0f;
    u.m_sampleWeight = 0.25f;
    const QDateTime at =
        QDateTime(QDate(2024, 12, 15), QTime(9, 0), QTimeZone::utc()).addSecs(60 * minute);
    takeResult(u, times.data(), int(times.size()), at.toSecsSinceEpoch());
    computeFigures(u, kMethodGb11);
    return u;
}

// The line of `bytes` that `offset` lies on, from 1.
int lineAt(const QByteArray& bytes, qsizetype offset) {
    return int(bytes.left(offset).count('\n')) + 1;
}

// zelv-results import on each database.
class ZelvImport : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_test = std::make_unique<TestStore>(QString::fromLatin1(GetParam()));
        SKIP_WITHOUT(*m_test);
        QString error;
        ASSERT_TRUE(m_store.open(*StoreLocation::parse(m_test->url(), &error), &error))
            << error.toStdString();
    }
    Outcome results(const QStringList& args) {
        return runTool(ZELV_RESULTS_PATH, QStringList{"--db", m_test->url()} + args, folder());
    }
    QString folder() const { return m_test->folder(); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    void expectWhole(qint64 rows) {
        QString error;
        const ResultsStore::Verdict verdict = m_store.verify(&error);
        EXPECT_TRUE(verdict.whole) << verdict.problem.toStdString() << error.toStdString();
        EXPECT_EQ(verdict.rows, rows);
    }

    std::unique_ptr<TestStore> m_test;
    ResultsStore m_store;
};

TEST_P(ZelvImport, SkipsEachBadBlockByFileAndLineAndImportsTheBlocksAroundIt) {
    struct Bad {
        const char* what;
        std::function<QByteArray(QByteArray)> damage; // the good block, damaged
        QString faultyLine; // text that begins the line the message names; empty: none
        QString message;    // part of the message
    };
    const auto replaced = [](const QString& from, const QByteArray& to) {
        return [from, to](QByteArray block) { return block.replace(toGbk(from), to); };
    };
    const QByteArray nul(1, '\0');
    const Bad table[] = {
        {"a NUL in the sample number", replaced("样品号  : ", toGbk("样品号  : ") + nul), "样品号",
         "holds the control character U+0000"},
        {"an escape in the tube number", replaced("粘度管号: ", toGbk("粘度管号: ") + "\x1b"),
         "粘度管号", "holds the control character U+001B"},
        {"unit 0", replaced("- 3单元", toGbk("- 0单元")), "通道号", "names unit 0;"},
        {"unit 99", replaced("- 3单元", toGbk("-99单元")), "通道号", "names unit 99;"},
        {"unit 2147483648", replaced("- 3单元", toGbk("-2147483648单元")), "通道号",
         "names unit 2147483648;"},
        {"a flow time of -5", replaced(" 137.50s", "  -5.00s"), "1------", "the flow time -5.00s"},
        {"a flow time of 1e38", replaced(" 137.50s", toGbk(fixedText(1e38f, 2) + "s")), "1------",
         "the flow time 99999996802856924650656260769173209088.00s"},
        {"a weight the dialog refuses", replaced("0.2500g", "12.0000g"), "样品重量",
         QStringLiteral("样品重量 \"12.0000\": ") + kNumberRange.arg(0).arg(10)},
        {"a block cut off before its result",
         [](QByteArray block) { return block.left(block.indexOf(toGbk("   特性粘度"))); },
         {},
         "it ends before its 特性粘度 line"},
        {"a block cut off in its result",
         [](QByteArray block) { return block.left(block.indexOf("(dl/g)") - 2); }, "特性粘度",
         "is cut off"},
    };
    // good, bad, good, bad, ..., good: each bad block between two that read.
    QByteArray report;
    struct Expected {
        int blockLine;
        int faultyLine;
    };
    std::vector<Expected> expected;
    int sample = 1;
    report += reportBlock(finishedRun(sample, sample), kMethodGb11, 1);
    for (const Bad& bad : table) {
        ++sample;
        const QByteArray damaged =
            bad.damage(reportBlock(finishedRun(sample, sample), kMethodGb11, 1));
        const qsizetype at = report.size();
        report += damaged;
        Expected e{lineAt(report, at + damaged.indexOf(toGbk("测定时间"))), 0};
        if (!bad.faultyLine.isEmpty())
            e.faultyLine = lineAt(report, at + damaged.indexOf(toGbk(bad.faultyLine)));
        expected.push_back(e);
        ++sample;
        report += reportBlock(finishedRun(sample, sample), kMethodGb11, 1);
    }
    ASSERT_TRUE(writeFile(file("241215.txt"), report));

    const Outcome o = results({"import", "241215.txt"});
    EXPECT_EQ(o.exitCode, 0) << o.err.constData();
    const std::size_t good = std::size(table) + 1;
    EXPECT_EQ(o.out, QStringLiteral("241215.txt: %1 added, 0 already there, %2 skipped\n")
                         .arg(good)
                         .arg(std::size(table))
                         .toUtf8());
    const QStringList said = QString::fromUtf8(o.err).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(said.size(), qsizetype(std::size(table))) << o.err.constData();
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const QString& line = said[qsizetype(i)];
        const QString block =
            QStringLiteral("zelv-results: 241215.txt: skipped the block at line %1: ")
                .arg(expected[i].blockLine);
        EXPECT_TRUE(line.startsWith(block)) << table[i].what << ": " << line.toStdString();
        EXPECT_TRUE(line.contains(table[i].message)) << table[i].what << ": " << line.toStdString();
        if (expected[i].faultyLine) {
            EXPECT_TRUE(line.contains(QStringLiteral("line %1").arg(expected[i].faultyLine)))
                << table[i].what << ": " << line.toStdString();
        }
    }

    // Exactly the good blocks are in the store, whole.
    std::vector<QString> samples;
    QString error;
    m_store.select(
        {},
        [&](const RunRecord& r) {
            samples.push_back(r.sample);
            return true;
        },
        &error);
    std::vector<QString> goodSamples;
    for (std::size_t n = 0; n < good; ++n)
        goodSamples.push_back(QStringLiteral("%1").arg(1 + 2 * n, 8, 10, QLatin1Char('0')));
    EXPECT_EQ(samples, goodSamples);
    expectWhole(qint64(good));
}

TEST_P(ZelvImport, SaysWhenAFileIsNoReportAndImportsTheOthers) {
    const QByteArray block = reportBlock(finishedRun(12, 30), kMethodGb11, 1);
    ASSERT_TRUE(writeFile(file("utf8.txt"), fromGbk(block).toUtf8()));
    QByteArray binary;
    quint32 state = 12345;
    for (int i = 0; i < 8192; ++i) {
        state = state * 1103515245u + 12345u;
        binary += char(state >> 24);
    }
    ASSERT_TRUE(writeFile(file("image.bin"), binary));
    ASSERT_TRUE(writeFile(file("notes.txt"), toGbk(QStringLiteral("今天的记录\r\n"))));
    ASSERT_TRUE(writeFile(file("241215.txt"), block));

    const Outcome o = results({"import", "utf8.txt", "image.bin", "notes.txt", "241215.txt"});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_EQ(o.out, "241215.txt: 1 added, 0 already there, 0 skipped\n");
    const QString err = QString::fromUtf8(o.err);
    EXPECT_TRUE(err.contains(QStringLiteral("utf8.txt is not a report file: its text is UTF-8")))
        << o.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("image.bin is not a report file: it is not text")))
        << o.err.constData();
    EXPECT_TRUE(
        err.contains(QStringLiteral("notes.txt is not a report file: it holds no 测定时间 line")))
        << o.err.constData();
    expectWhole(1);
}

TEST_P(ZelvImport, RunsTheStationRecordedAreAlreadyThere) {
    // The station's own path: units end runs, append their report blocks to
    // the working folder's files and record each run.
    const QString home = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder()));
    {
        StationSettings settings;
        settings.setTubeFileFolder(folder());
        LinkSupervisor link;
        std::vector<std::unique_ptr<MeasuringUnit>> units;
        for (int slot = 0; slot < Wire::kUnitCount; ++slot) {
            units.push_back(std::make_unique<MeasuringUnit>(slot, settings, link));
            link.registerUnit(units.back().get());
        }
        ResultsRecorder recorder(m_test->url(), file(kOutboxFile));
        QSignalSpy delivered(&recorder, &ResultsRecorder::delivered);
        for (const auto& unit : units)
            recorder.watch(unit.get(), settings);
        // Three sample runs and a blank run; the instrument's times are not
        // the hundredths the report prints.
        for (int slot = 0; slot < 4; ++slot) {
            UnitRecord parameters;
            parameters.m_mode = slot == 3 ? 0 : 1;
            parameters.m_tubeNo = 8;
            parameters.m_sampleNo = 20 + slot;
            parameters.m_sampleWeight = 0.25f;
            parameters.m_blankTime = 95.0f;
            parameters.m_measureCount = 2;
            units[std::size_t(slot)]->start(parameters, QStringLiteral("8"));
            const std::vector<std::uint8_t> frame =
                encodeResultFrame(slot + 1, 2, {137.504f + float(slot), 138.0013f});
            link.handleBlock(
                QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return delivered.count() == 4 && recorder.waiting() == 0; }, 15000));
    }
    ASSERT_TRUE(QDir::setCurrent(home));
    QStringList daily = QDir(folder()).entryList({QStringLiteral("??????.txt")}, QDir::Files);
    ASSERT_EQ(daily.size(), 1) << daily.join(' ').toStdString();
    ASSERT_TRUE(QFile::exists(file(QStringLiteral("空白.txt"))));
    // One block the station never recorded (another program wrote it).
    {
        QFile report(file(daily[0]));
        ASSERT_TRUE(report.open(QIODevice::Append));
        report.write(reportBlock(finishedRun(99, 5), kMethodGb11, 1));
    }

    const Outcome o = results({"import", daily[0], QStringLiteral("空白.txt")});
    EXPECT_EQ(o.exitCode, 0) << o.err.constData();
    EXPECT_EQ(QString::fromUtf8(o.out),
              daily[0] + QStringLiteral(": 1 added, 3 already there, 0 skipped\n"
                                        "空白.txt: 0 added, 1 already there, 0 skipped\n"));
    QString error;
    RunFilter importedOnes;
    importedOnes.sample = QStringLiteral("99");
    EXPECT_EQ(m_store.count(importedOnes, &error), 1);
    // The four runs, the row before them where station-signed runs begin,
    // and the imported one.
    expectWhole(6);
    // The export's JSON has the columns only, signed runs as any other.
    const Outcome json = results({"export", "--format", "json"});
    EXPECT_EQ(json.out.count('\n'), 5);
    EXPECT_FALSE(json.out.contains("station_")) << json.out.constData();
}

TEST_P(ZelvImport, BatchesKeepOneChainWhileTheStationAppends) {
    constexpr int kBlocks = 2500; // more than two batches
    QByteArray report;
    for (int n = 1; n <= kBlocks; ++n)
        report += reportBlock(finishedRun(n, n), kMethodGb11, 1);
    ASSERT_TRUE(writeFile(file("241215.txt"), report));

    QProcess import;
    startTool(import, ZELV_RESULTS_PATH, {"--db", m_test->url(), "import", "241215.txt"}, folder());
    ASSERT_TRUE(import.waitForStarted());
    // The station records runs meanwhile, between the import's batches.
    int live = 0;
    QString error;
    while (live < 200 && !import.waitForFinished(0)) {
        RunRecord run = fixedRun();
        run.runId = QStringLiteral("live-%1").arg(live++);
        ASSERT_EQ(m_store.append(run, &error), ResultsStore::Append::Added) << error.toStdString();
    }
    const Outcome o = finish(import, 120000);
    EXPECT_EQ(o.exitCode, 0) << o.err.constData();
    EXPECT_EQ(
        o.out,
        QStringLiteral("241215.txt: %1 added, 0 already there, 0 skipped\n").arg(kBlocks).toUtf8());
    expectWhole(kBlocks + live);

    const Outcome again = results({"import", "241215.txt"});
    EXPECT_EQ(
        again.out,
        QStringLiteral("241215.txt: 0 added, %1 already there, 0 skipped\n").arg(kBlocks).toUtf8());
    const Outcome verify = results({"verify"});
    EXPECT_EQ(verify.exitCode, 0);
    EXPECT_TRUE(
        verify.out.startsWith(QStringLiteral("whole: %1 rows").arg(kBlocks + live).toUtf8()));
}

TEST_P(ZelvImport, ARefusedRunDropsItsBatchAndSaysFromWhereOn) {
    constexpr int kBlocks = 1600;
    QByteArray report;
    for (int n = 1; n <= kBlocks; ++n)
        report += reportBlock(finishedRun(n, n), kMethodGb11, 1);
    ASSERT_TRUE(writeFile(file("241215.txt"), report));
    // The lab's database refuses one run (a rule of its own).
    if (m_test->postgres()) {
        ASSERT_EQ(m_test->raw(QStringLiteral(
                      "ALTER TABLE runs ADD CONSTRAINT lab_rule CHECK (sample <> '00001500')")),
                  QString());
    } else {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rule"));
        db.setDatabaseName(m_test->url());
        ASSERT_TRUE(db.open());
        EXPECT_TRUE(QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER lab_rule BEFORE INSERT ON runs WHEN NEW.sample = '00001500' "
            "BEGIN SELECT RAISE(ABORT, 'refused by the lab'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("rule"));

    const Outcome o = results({"import", "241215.txt"});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.out.isEmpty()) << o.out.constData();
    // Each block takes 14 lines; the second batch begins at block 1001.
    const auto lineOfBlock = [](int n) { return 14 * (n - 1) + 2; };
    const QString said = QString::fromUtf8(o.err);
    EXPECT_TRUE(said.startsWith(
        QStringLiteral("zelv-results: 241215.txt: the store refused the block at line %1: ")
            .arg(lineOfBlock(1500))))
        << o.err.constData();
    EXPECT_TRUE(said.contains(
        QStringLiteral("; the blocks from line %1 on were not added").arg(lineOfBlock(1001))))
        << o.err.constData();
    expectWhole(1000);
}

INSTANTIATE_TEST_SUITE_P(Databases, ZelvImport, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
