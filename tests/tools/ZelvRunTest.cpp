// zelv-run as the lab runs it, a real process on a real line: against qdv2-sim
// on a pseudo-terminal for whole runs, and against a line the test plays where
// the instrument must say nothing. Its reports are held against the bytes
// zelv-calc makes from the same flow times, and its figures against
// zelv-calc's own.
#include "Pty.h"
#include "StoredRuns.h"
#include "core/results/Outbox.h"
#include "core/settings/TubeList.h"
#include "results/TestStores.h"

#include <gtest/gtest.h>

#include "core/accounts/Accounts.h"
#include "core/results/ResultsStore.h"
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include <csignal>

namespace {
bool waitForOutput(QProcess& process, const QByteArray& text, QByteArray& seen, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text) && !deadline.hasExpired()) {
        process.waitForReadyRead(50);
        seen += process.readAllStandardOutput() + process.readAllStandardError();
    }
    return seen.contains(text);
}

QProcessEnvironment testEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("ZELV_COM1"));
    env.remove(QStringLiteral("ZELV_COM2"));
    env.remove(QStringLiteral("ZELV_RESULTS_DB")); // the store beside the reports
    return env;
}

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The simulated instrument on a pseudo-terminal, with its log of the bytes.
class Simulator {
public:
    Simulator(const QTemporaryDir& dir, const QStringList& extra) {
        m_line = dir.filePath(QStringLiteral("line"));
        m_process.start(QStringLiteral(QDV2_SIM_PATH),
                        QStringList{"--verbose", "--link", m_line} + extra);
        m_ok = m_process.waitForStarted(5000) && waitFor("/dev/", 5000);
    }
    ~Simulator() {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    bool ok() const { return m_ok; }
    QString line() const { return m_line; }
    bool waitFor(const QByteArray& text, int timeoutMs) {
        return waitForOutput(m_process, text, m_log, timeoutMs);
    }
    QByteArray log() {
        while (m_process.waitForReadyRead(100))
            m_log += m_process.readAllStandardOutput() + m_process.readAllStandardError();
        return m_log;
    }

private:
    QProcess m_process;
    QString m_line;
    QByteArray m_log;
    bool m_ok = false;
};

class ZelvRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void start(QProcess& process, const QStringList& args) {
        process.setProcessEnvironment(testEnvironment(dir));
        process.setWorkingDirectory(dir.path());
        // The Windows build's program runs these same tests under Wine through
        // a wrapper named here (scripts/windows.sh test).
        const QString program =
            qEnvironmentVariable("ZELV_TEST_RUN_PROGRAM", QStringLiteral(ZELV_RUN_PATH));
        process.start(program, QStringList{"--tube-file", tubeFile()} + args);
        ASSERT_TRUE(process.waitForStarted(5000));
    }

    Outcome run(const QStringList& args, int timeoutMs = 60000, const QByteArray& input = {}) {
        QProcess process;
        start(process, args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(timeoutMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    Outcome calc(const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(testEnvironment(dir));
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ZELV_CALC_PATH), args);
        EXPECT_TRUE(process.waitForFinished(30000));
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    QString tubeFile() const { return dir.filePath(QStringLiteral("qdv2.sav")); }
    // The runs in the default store beside the reports, in recording order.
    std::vector<RunRecord> storedRuns() const {
        return ::storedRuns(dir.filePath(QStringLiteral("zelv-results.sqlite")));
    }
    QByteArray fileBytes(const QString& name) const {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// The value of `key` in one JSON line as written, "%.9g" text and all.
QString field(const QString& json, const QString& key) {
    const QRegularExpression re(QStringLiteral("\"%1\":(\\[[^\\]]*\\]|\"[^\"]*\"|[^,}]*)")
                                    .arg(QRegularExpression::escape(key)));
    const auto m = re.match(json);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<missing>");
}

QStringList times(const QString& json) {
    QString list = field(json, QStringLiteral("times"));
    list = list.mid(1, list.size() - 2);
    return list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
}

// "YYYY-MM-DD HH:MM" of a report block, from its first line with a time.
QString reportTime(const QByteArray& block) {
    const QString text = QStringDecoder("GBK").decode(block);
    const auto m =
        QRegularExpression(QStringLiteral("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d)")).match(text);
    return m.captured(1);
}
} // namespace

TEST_F(ZelvRun, RunsASampleAndABlankUnitAtOnceWithTheStationsReportsAndZelvCalcsFigures) {
    Simulator sim(dir, {"--speed", "300", "--absent", "5"});
    ASSERT_TRUE(sim.ok());
    const Outcome o = run({"--device", sim.line(), "--method", "4", "--json",
                           "1:tube=12,sample=42,blank=100,weight=0.125",
                           "2:tube=7,mode=blank,preheat=0,measure=2"});
    ASSERT_EQ(o.exitCode, 0) << o.err.constData() << o.out.constData();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.constData();

    // Each unit starts with its own counts, and its run is stopped after the
    // result, before the program ends.
    for (const char* sent :
         {"rx FF FE 02 01 02 03", "rx FF FE 02 02 00 02", "rx FF FE 03 01", "rx FF FE 03 02"})
        EXPECT_TRUE(sim.waitFor(sent, 5000)) << sent << sim.log().constData();

    const QStringList lines = QString::fromUtf8(o.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size() >= 2, true);
    const QString json1 = lines[lines.size() - 2];
    const QString json2 = lines[lines.size() - 1];
    // The log as it came, unit by unit: warm-ups, timed runs, the figures.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^U1 预热 "))).size(), 2);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^U1 测定 "))).size(), 3);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^U2 预热 "))).size(), 0);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^U2 测定 "))).size(), 2);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^U1 粘数："))).size(), 1);

    // Unit 1: the figures zelv-calc gives for the same flow times.
    EXPECT_EQ(field(json1, "unit"), "1");
    EXPECT_EQ(field(json1, "mode"), "\"sample\"");
    EXPECT_EQ(field(json1, "tube"), "\"12\"");
    EXPECT_EQ(field(json1, "sample"), "\"00000042\"");
    const QStringList times1 = times(json1);
    ASSERT_EQ(times1.size(), 3) << json1.toStdString();
    const Outcome c1 = calc(
        QStringList{"--json", "--method", "4", "--blank", "100", "--weight", "0.125"} + times1);
    ASSERT_EQ(c1.exitCode, 0) << c1.err.constData();
    const QString calc1 = QString::fromUtf8(c1.out).remove(QLatin1Char(' '));
    for (const char* key : {"avg_time", "relative_viscosity", "result", "k_value", "poly_degree"})
        EXPECT_EQ(field(json1, key), field(calc1, key)) << key;
    EXPECT_NE(field(json1, "k_value"), "null");

    // Its report block: the bytes zelv-calc's report makes of the same run.
    const QString dayFile = field(json1, "report_file").mid(1).chopped(1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}\\.txt$")).match(dayFile).hasMatch());
    const QByteArray report1 = fileBytes(dayFile);
    ASSERT_FALSE(report1.isEmpty());
    const Outcome r1 =
        calc(QStringList{"--method", "4", "--blank", "100", "--weight", "0.125", "--report",
                         "calc1.txt", "--at", reportTime(report1), "--port", "1", "--unit", "1",
                         "--tube", "12", "--sample", "42"} +
             times1);
    ASSERT_EQ(r1.exitCode, 0) << r1.err.constData();
    EXPECT_EQ(report1, fileBytes("calc1.txt"));

    // Unit 2, a blank run: times and average, no figure, its block in 空白.txt.
    EXPECT_EQ(field(json2, "mode"), "\"blank\"");
    EXPECT_EQ(field(json2, "tube"), "\"7\"");
    EXPECT_EQ(field(json2, "sample"), "null");
    for (const char* key : {"relative_viscosity", "result", "k_value", "poly_degree"})
        EXPECT_EQ(field(json2, key), "null") << key;
    EXPECT_EQ(field(json2, "report_file"), "\"空白.txt\"");
    const QStringList times2 = times(json2);
    ASSERT_EQ(times2.size(), 2);
    const Outcome c2 = calc(QStringList{"--json", "--mode", "blank"} + times2);
    EXPECT_EQ(field(json2, "avg_time"), field(QString::fromUtf8(c2.out).remove(' '), "avg_time"));
    const QByteArray report2 = fileBytes(QStringLiteral("空白.txt"));
    const Outcome r2 =
        calc(QStringList{"--mode", "blank", "--report", "calc2.txt", "--at", reportTime(report2),
                         "--port", "1", "--unit", "2", "--tube", "7"} +
             times2);
    ASSERT_EQ(r2.exitCode, 0) << r2.err.constData();
    EXPECT_EQ(report2, fileBytes("calc2.txt"));

    // Both runs are in the results store under the run ids printed, with
    // every flow time and the figures zelv-run printed.
    const std::vector<RunRecord> stored = storedRuns();
    ASSERT_EQ(stored.size(), 2u);
    std::map<int, RunRecord> byUnit;
    for (const RunRecord& r : stored)
        byUnit[r.unit] = r;
    const RunRecord& sample = byUnit[1];
    EXPECT_EQ(QStringLiteral("\"%1\"").arg(sample.runId), field(json1, "run_id"));
    EXPECT_EQ(sample.mode, QStringLiteral("sample"));
    EXPECT_EQ(sample.method, 4);
    EXPECT_EQ(sample.port, QStringLiteral("COM1"));
    EXPECT_EQ(sample.tube, QStringLiteral("012"));
    EXPECT_EQ(sample.sample, QStringLiteral("00000042"));
    EXPECT_EQ(sample.warmups.size(), 2u);
    ASSERT_EQ(sample.times.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(sample.times[std::size_t(k)], times1[k].toFloat());
    EXPECT_EQ(sample.kValue, field(json1, "k_value").toFloat());
    EXPECT_EQ(sample.endReason, RunRecord::kEndResult);
    // The program's own absolute path of the file (under Wine with the drive
    // Z: in front).
    EXPECT_TRUE(sample.reportFile.endsWith(dir.filePath(dayFile)))
        << sample.reportFile.toStdString();
    EXPECT_EQ(sample.reportMinute, reportTime(report1));
    EXPECT_FALSE(sample.operatorName.isEmpty());
    EXPECT_FALSE(sample.host.isEmpty());
    const RunRecord& blank = byUnit[2];
    EXPECT_EQ(QStringLiteral("\"%1\"").arg(blank.runId), field(json2, "run_id"));
    EXPECT_EQ(blank.mode, QStringLiteral("blank"));
    EXPECT_TRUE(blank.warmups.empty());
    EXPECT_EQ(blank.times.size(), 2u);
    EXPECT_TRUE(blank.reportFile.endsWith(dir.filePath(QStringLiteral("空白.txt"))))
        << blank.reportFile.toStdString();

    // The tubes' blank times: the sample run's as the dialog's OK stores it,
    // the blank run's from its own average.
    const TubeList tubes = TubeList::fromBytes(fileBytes("qdv2.sav"));
    ASSERT_EQ(tubes.size(), 2);
    EXPECT_EQ(tubes.texts(), (QStringList{"12", "7"}));
    EXPECT_EQ(tubes.records()[0].fBlankTime, 100.0f);
    EXPECT_EQ(tubes.records()[1].fBlankTime, field(json2, "avg_time").toFloat());
}

TEST_F(ZelvRun, PortTwoIsNamedInTheReportAndABlankRunMakesItsAverageTheTubesBlankTime) {
    TubeList seed;
    seed.storeBlankTime(QStringLiteral("7"), 98.25f);
    QFile file(tubeFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(seed.toBytes());
    file.close();

    Simulator sim(dir, {"--speed", "300"});
    ASSERT_TRUE(sim.ok());
    const Outcome o =
        run({"--device", sim.line(), "--port", "2", "--json", "6:tube=7,mode=blank,measure=1"});
    ASSERT_EQ(o.exitCode, 0) << o.err.constData();
    EXPECT_TRUE(sim.waitFor("rx FF FE 02 06 02 01", 5000)) << sim.log().constData();
    EXPECT_TRUE(
        QString(QStringDecoder("GBK").decode(fileBytes("空白.txt"))).contains("COM2- 6单元"));
    const TubeList tubes = TubeList::fromBytes(fileBytes("qdv2.sav"));
    ASSERT_EQ(tubes.size(), 1);
    const QString json = QString::fromUtf8(o.out).trimmed().section(QLatin1Char('\n'), -1);
    EXPECT_EQ(tubes.records()[0].fBlankTime, field(json, "avg_time").toFloat())
        << json.toStdString();
    EXPECT_NE(tubes.records()[0].fBlankTime, 98.25f);
}

namespace {
struct BadCase {
    const char* name;
    QStringList args;
    const char* message; // on standard error
};
} // namespace

class ZelvRunRefuses : public ZelvRun, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ZelvRunRefuses, WithTheDialogsMessageAndSendsNothing) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    const Outcome o = run(QStringList{"--device", pty.slavePath()} + GetParam().args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_TRUE(QString::fromUtf8(o.err).contains(QString::fromUtf8(GetParam().message)))
        << o.err.constData();
    EXPECT_TRUE(o.out.isEmpty());
    EXPECT_TRUE(pty.readFor(200).isEmpty());
    EXPECT_FALSE(QFile::exists(tubeFile()));
}

INSTANTIATE_TEST_SUITE_P(
    BadArguments, ZelvRunRefuses,
    ::testing::Values(
        BadCase{"NoBlankTimeInSampleMode", {"1:tube=12"}, "U1 blank: 样品模式下空白时间不能为空!"},
        BadCase{"TraceFileInAMissingFolder",
                {"--trace", "no/such/folder/line.trace", "1:tube=1,blank=9"},
                "the trace file no/such/folder/line.trace cannot be opened"},
        BadCase{"EmptyTube", {"2:tube=,mode=blank"}, "U2 tube: 粘度管号不能为空!"},
        BadCase{
            "WeightAboveTen", {"1:tube=1,blank=9,weight=10.5"}, "“请填入一个在0和10之间的数字。”"},
        BadCase{"WeightNotANumber", {"1:tube=1,blank=9,weight=0.1g"}, "U1 weight: 请键入一个数。"},
        BadCase{"SixTimedRuns", {"1:tube=1,blank=9,measure=6"}, "“请填入一个在1和5之间的整数。”"},
        BadCase{"NoTimedRun", {"1:tube=1,blank=9,measure=0"}, "“请填入一个在1和5之间的整数。”"},
        BadCase{
            "WarmUpNotAnInteger", {"1:tube=1,blank=9,preheat=1.5"}, "U1 preheat: 请键入一个整数。"},
        BadCase{
            "LongSampleNumber", {"1:tube=1,blank=9,sample=123456789"}, "“请填入不多于8个的字符。”"},
        BadCase{
            "LongBlankTime", {"1:tube=1,blank=123456789"}, "U1 blank: “请填入不多于8个的字符。”"},
        BadCase{"TubeBeyondARecord", {"1:tube=中文,blank=9"}, "U1 tube:"},
        // A tube is a number, as the report prints it: never recorded as 000.
        BadCase{"TubeAFormula", {"1:tube==A1,blank=9"}, "U1 tube: a tube number is digits only"},
        BadCase{"TubeLetters", {"2:tube=ab,mode=blank"}, "U2 tube: a tube number is digits only"},
        BadCase{"TubeAHanCharacter", {"1:tube=甲,blank=9"}, "not \"甲\""},
        BadCase{"TubeSpaced", {"1:tube= 8,blank=9"}, "U1 tube: a tube number is digits only"},
        BadCase{"TubeOfFourDigits", {"1:tube=1234,blank=9"}, "U1 tube: 粘度管号最多3个字节"},
        // A later unit's fault stops the earlier ones from starting too.
        BadCase{"SecondUnitBad",
                {"1:tube=1,blank=9", "3:tube=2,blank=9,preheat=6"},
                "U3 preheat: “请填入一个在0和5之间的整数。”"},
        BadCase{"UnitSeven", {"7:tube=1,blank=9"}, "unit number is 1..6"},
        BadCase{"UnitTwice", {"1:tube=1,blank=9", "1:tube=2,blank=9"}, "named twice"},
        BadCase{"UnknownItem", {"1:tube=1,blank=9,colour=red"}, "unknown item"},
        BadCase{"WeightInABlankRun",
                {"1:tube=1,mode=blank,weight=1"},
                "weight belongs to a sample run"},
        BadCase{"MethodFive", {"--method", "5", "1:tube=1,blank=9"}, "--method is 1, 2, 3 or 4"},
        BadCase{"NoUnit", {}, "name at least one unit"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// While it runs, zelv-run publishes what its units do to the store beside
// the reports: a reader of the store sees the unit running its phases, and
// once the program has ended, the unit idle with the run's last flow time.
TEST_F(ZelvRun, PublishesItsUnitsStateToTheStoreWhileItRunsAndLeavesThemIdle) {
    Simulator sim(dir, {"--speed", "30", "--absent", "5"});
    ASSERT_TRUE(sim.ok());
    QProcess process;
    start(process, {"--device", sim.line(), "3:tube=12,mode=blank,preheat=1,measure=2"});
    const QString file = dir.filePath(QStringLiteral("zelv-results.sqlite"));
    ResultsStore store;
    QString error;
    std::vector<StationLiveState> read;
    QStringList phasesSeen;
    QDeadlineTimer deadline(60000);
    while (!process.waitForFinished(100) && !deadline.hasExpired()) {
        if (!store.isOpen() &&
            (!QFile::exists(file) || !store.open(*StoreLocation::parse(file, &error), &error)))
            continue;
        ASSERT_TRUE(store.readStates(read, &error)) << error.toStdString();
        if (read.size() != 1 || read.front().units.size() != 6)
            continue;
        const UnitLiveState& unit = read.front().units[2];
        if (unit.running && !phasesSeen.contains(unit.phase))
            phasesSeen << unit.phase;
    }
    ASSERT_EQ(process.state(), QProcess::NotRunning);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_EQ(phasesSeen, (QStringList{UnitLiveState::kPhaseWarmup, UnitLiveState::kPhaseTimed}));

    if (!store.isOpen()) {
        ASSERT_TRUE(store.open(*StoreLocation::parse(file, &error), &error)) << error.toStdString();
    }
    ASSERT_TRUE(store.readStates(read, &error)) << error.toStdString();
    ASSERT_EQ(read.size(), 1u);
    const StationLiveState& station = read.front();
    EXPECT_EQ(station.port, QStringLiteral("COM1"));
    EXPECT_EQ(station.program, QStringLiteral("zelv-run"));
    EXPECT_FALSE(station.version.isEmpty());
    EXPECT_EQ(store.latestHeartbeat(&error), station.heartbeatAt);
    ASSERT_EQ(station.units.size(), 6u);
    const UnitLiveState& unit = station.units[2];
    EXPECT_FALSE(unit.running);
    EXPECT_TRUE(unit.phase.isEmpty());
    EXPECT_TRUE(unit.present);
    EXPECT_FALSE(station.units[4].present);
    EXPECT_TRUE(unit.lastFlowTime);
    EXPECT_FALSE(unit.operatorName.isEmpty());
    EXPECT_EQ(storedRuns().size(), 1u);
}

TEST_F(ZelvRun, AnAbsentUnitIsReportedAndNothingStarts) {
    Simulator sim(dir, {"--speed", "300", "--absent", "3"});
    ASSERT_TRUE(sim.ok());
    const Outcome o = run({"--device", sim.line(), "1:tube=1,blank=9", "3:tube=2,blank=9"});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.err.contains("unit 3 absent")) << o.err.constData();
    // The confirmation is the last thing sent; no start follows it.
    ASSERT_TRUE(sim.waitFor("rx FF FE 04 00", 5000)) << sim.log().constData();
    EXPECT_FALSE(sim.log().contains("rx FF FE 02")) << sim.log().constData();
}

TEST_F(ZelvRun, TraceFileHoldsEveryBlockOfTheRunWithItsMeaning) {
    Simulator sim(dir, {"--speed", "300"});
    ASSERT_TRUE(sim.ok());
    const QString trace = dir.filePath(QStringLiteral("line.trace"));
    const Outcome o = run({"--device", sim.line(), "--trace", trace, "1:tube=1,blank=90"});
    ASSERT_EQ(o.exitCode, 0) << o.err.constData() << o.out.constData();
    const QStringList lines =
        QString::fromUtf8(fileBytes(QStringLiteral("line.trace"))).split(QLatin1Char('\n'));
    const auto has = [&lines](const char* pattern) {
        return !lines.filter(QRegularExpression(QString::fromUtf8(pattern))).isEmpty();
    };
    const char* stamp = "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ";
    for (const char* expected :
         {"tx FF F0 01 00 \\| presence query$",
          "rx FF F0 01 02 03 04 05 06 \\| presence list: 1 2 3 4 5 6$",
          "tx FF FE 04 00 \\| presence confirmation$",
          "tx FF FE 02 01 02 03 \\| start unit 1: 2 warm-up, 3 timed$",
          "rx FF FE 02 01.* \\| acknowledge unit 1(; \\d+ byte\\(s\\) ignored)?$",
          "rx .*\\| (.*; )?unit 1 warm-up time \\d+\\.\\d\\d s",
          "rx .*\\| (.*; )?unit 1 result: 3 times( \\d+\\.\\d\\d){3}",
          "tx FF FE 03 01 \\| stop unit 1$"})
        EXPECT_TRUE(has((std::string(stamp) + expected).c_str()))
            << expected << "\n"
            << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {
// The environment of a program started in the locale `lang`: the language
// comes from LANG alone, as on a station whose profile chooses none.
QProcessEnvironment languageEnvironment(const QTemporaryDir& dir, const QString& lang) {
    QProcessEnvironment env = testEnvironment(dir);
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LANG"), lang);
    return env;
}

bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

// A blank run of tube 12 and then a sample run on it, unit 1 in `lang`, in a
// folder of its own against a simulator of its own whose flow times have no
// noise: the same runs in every language. The blank run measured here lets
// the sample run pass its checks, so its log holds nothing but its own lines.
struct LanguageRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray report;
    QByteArray blankReport;
    QString minutes; // of both reports
    QByteArray trace;
};

LanguageRun runInLanguage(const QString& lang) {
    LanguageRun r;
    QTemporaryDir dir;
    Simulator sim(dir, {"--speed", "300", "--noise", "0", "--ratio", "1.25"});
    if (!sim.ok())
        return r;
    for (const char* unit : {"1:tube=12,mode=blank,preheat=0,measure=1",
                             "1:tube=12,sample=42,blank=100,weight=0.125"}) {
        QProcess process;
        process.setProcessEnvironment(languageEnvironment(dir, lang));
        process.setWorkingDirectory(dir.path());
        process.start(qEnvironmentVariable("ZELV_TEST_RUN_PROGRAM", QStringLiteral(ZELV_RUN_PATH)),
                      {"--tube-file", dir.filePath("qdv2.sav"), "--device", sim.line(), "--method",
                       "1", "--json", "--trace", dir.filePath("line.trace"),
                       QString::fromUtf8(unit)});
        if (!process.waitForFinished(60000))
            return r;
        r.exitCode = std::max(r.exitCode, process.exitCode());
        r.out += QString::fromUtf8(process.readAllStandardOutput());
        r.err += QString::fromUtf8(process.readAllStandardError());
    }
    const QString json = r.out.trimmed().section(QLatin1Char('\n'), -1);
    const auto bytes = [&dir](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    r.report = bytes(field(json, "report_file").mid(1).chopped(1));
    r.blankReport = bytes(QStringLiteral("空白.txt"));
    r.minutes = reportTime(r.blankReport) + QLatin1Char(' ') + reportTime(r.report);
    r.trace = bytes(QStringLiteral("line.trace"));
    return r;
}
} // namespace

// The operator's language is that of the log only: the reports' bytes and
// the trace file's words are the same in English as in Chinese.
TEST(ZelvRunLanguage, LogsInTheLocalesLanguageAndWritesTheSameReportInBoth) {
    LanguageRun chinese;
    LanguageRun english;
    // The two runs must fall in the same minute for their reports to match.
    for (int attempt = 0; attempt < 3; ++attempt) {
        chinese = runInLanguage(QStringLiteral("zh_CN.UTF-8"));
        english = runInLanguage(QStringLiteral("en_US.UTF-8"));
        if (chinese.minutes == english.minutes)
            break;
    }
    ASSERT_EQ(chinese.exitCode, 0) << chinese.err.toStdString() << chinese.out.toStdString();
    ASSERT_EQ(english.exitCode, 0) << english.err.toStdString() << english.out.toStdString();
    EXPECT_TRUE(english.err.isEmpty()) << english.err.toStdString();

    const QStringList zhLines = chinese.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList enLines = english.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto count = [](const QStringList& lines, const char* pattern) {
        return lines.filter(QRegularExpression(QString::fromUtf8(pattern))).size();
    };
    EXPECT_EQ(count(zhLines, "^U1 预热 +[12]: \\d+\\.\\d\\ds$"), 2) << chinese.out.toStdString();
    EXPECT_EQ(count(zhLines, "^U1 粘度值  : \\d\\.\\d{4}$"), 1) << chinese.out.toStdString();
    EXPECT_EQ(count(enLines, "^U1 Warm-up +[12]: \\d+\\.\\d\\ds$"), 2) << english.out.toStdString();
    EXPECT_EQ(count(enLines, "^U1 Timed run +[123]: \\d+\\.\\d\\ds$"), 4)
        << english.out.toStdString();
    EXPECT_EQ(count(enLines, "^U1 Average time: \\d+\\.\\d\\ds$"), 2) << english.out.toStdString();
    EXPECT_EQ(count(enLines, "^U1 Intrinsic viscosity: \\d\\.\\d{4}$"), 1)
        << english.out.toStdString();
    // Line for line the same numbers: only the words differ.
    const QRegularExpression words(QStringLiteral("[^0-9.]"));
    const QStringList zhLog = zhLines.filter(QRegularExpression(QStringLiteral("^U1 ")));
    const QStringList enLog = enLines.filter(QRegularExpression(QStringLiteral("^U1 ")));
    // The log says nothing in Chinese (the JSON names 空白.txt, which stays).
    EXPECT_FALSE(hasChinese(enLog.join(QLatin1Char('\n')))) << english.out.toStdString();
    ASSERT_EQ(enLog.size(), zhLog.size());
    for (qsizetype i = 0; i < zhLog.size(); ++i)
        EXPECT_EQ(QString(enLog[i]).remove(words), QString(zhLog[i]).remove(words)) << i;

    ASSERT_FALSE(chinese.report.isEmpty());
    ASSERT_FALSE(chinese.blankReport.isEmpty());
    EXPECT_EQ(english.minutes, chinese.minutes);
    EXPECT_EQ(english.report, chinese.report);
    EXPECT_EQ(english.blankReport, chinese.blankReport);
    for (const QByteArray& trace : {chinese.trace, english.trace})
        EXPECT_TRUE(trace.contains("| presence query\n") && trace.contains("| stop unit 1\n"))
            << trace.constData();
}

TEST(ZelvRunLanguage, HelpNamesTheMethodsInTheLocalesLanguage) {
    QTemporaryDir dir;
    for (const auto& [lang, method] :
         {std::pair{"zh_CN.UTF-8", "1 国标1:1, 2 涤纶2:3, 3 邻二氯苯, 4 聚氯乙烯"},
          std::pair{"en_US.UTF-8", "1 GB 1:1, 2 Polyester 2:3, 3 o-Dichlorobenzene, 4 PVC"}}) {
        QProcess process;
        process.setProcessEnvironment(languageEnvironment(dir, QString::fromUtf8(lang)));
        process.start(qEnvironmentVariable("ZELV_TEST_RUN_PROGRAM", QStringLiteral(ZELV_RUN_PATH)),
                      {"--help"});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << lang;
        const QString help = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(help.startsWith(QStringLiteral("usage: zelv-run "))) << lang;
        EXPECT_TRUE(help.contains(QString::fromUtf8(method))) << help.toStdString();
    }
}

TEST_F(ZelvRun, SigtermStopsTheRunningUnitsAndExitsThree) {
    Simulator sim(dir, {"--speed", "2"});
    ASSERT_TRUE(sim.ok());
    QProcess process;
    start(process, {"--device", sim.line(), "--json", "2:tube=1,blank=9", "4:tube=2,mode=blank"});
    ASSERT_TRUE(sim.waitFor("tx FF FE 02 04", 15000)) << sim.log().constData();
    ASSERT_TRUE(sim.waitFor("tx FF FE 02 02", 15000)) << sim.log().constData();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(sim.waitFor("rx FF FE 03 02", 5000)) << sim.log().constData();
    EXPECT_TRUE(sim.waitFor("rx FF FE 03 04", 5000)) << sim.log().constData();
    // No result: no figure, no report.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(
        out.contains("{\"unit\":2,\"mode\":\"sample\",\"tube\":\"1\",\"sample\":\"00000001\","
                     "\"times\":[],\"avg_time\":null"))
        << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("空白.txt"))));
    // Runs without a result are recorded too, with why they ended.
    const std::vector<RunRecord> stored = storedRuns();
    ASSERT_EQ(stored.size(), 2u);
    for (const RunRecord& r : stored) {
        EXPECT_EQ(r.endReason, RunRecord::kEndStopped);
        EXPECT_FALSE(r.average);
        EXPECT_TRUE(r.reportFile.isEmpty());
    }
}

TEST_F(ZelvRun, NoInstrumentMeansExitThreeAndAHeldLineIsRefused) {
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    QProcess first;
    start(first, {"--device", pty.slavePath(), "1:tube=1,blank=9"});
    ASSERT_EQ(pty.read(4, 5000), QByteArray::fromHex("FFF00100"));

    // A second program on the same line, under its own name and under a link.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(pty.slavePath(), link));
    for (const QString& device : {pty.slavePath(), link}) {
        const Outcome second = run({"--device", device, "2:tube=1,blank=9"});
        EXPECT_EQ(second.exitCode, 3);
        EXPECT_TRUE(second.err.contains("is in use by zelv-run (process"))
            << second.err.constData();
    }

    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 3);
    EXPECT_TRUE(first.readAllStandardError().contains("does not answer"));
    // Only polls went out: no unit was started.
    const QByteArray sent = pty.readFor(100);
    EXPECT_FALSE(sent.contains(QByteArray::fromHex("FFFE02")));
}

// Once the store beside the reports has accounts, only a signed-in operator
// runs tests: everyone else gets status 4 before a byte is sent.
TEST_F(ZelvRun, AStoreWithAccountsRunsTestsOnlyForASignedInOperator) {
    {
        ResultsStore store;
        QString error;
        ASSERT_TRUE(store.open(
            *StoreLocation::parse(dir.filePath(QStringLiteral("zelv-results.sqlite")), &error),
            &error));
        Accounts accounts(store);
        Account root;
        ASSERT_TRUE(accounts.add(std::nullopt, "root", "Root", Role::Admin, "root-pw").ok());
        ASSERT_TRUE(accounts.signIn("root", "root-pw", &root).ok());
        ASSERT_TRUE(accounts.add(root, "op", "Op", Role::Operator, "op-pw").ok());
        ASSERT_TRUE(accounts.add(root, "rev", "Rev", Role::Reviewer, "rev-pw").ok());
    }
    Simulator sim(dir, {"--speed", "300"});
    ASSERT_TRUE(sim.ok());
    const QStringList unit = {"1:tube=3,blank=100,weight=0.125,measure=1"};
    const QStringList asOp = {"--user", "op", "--password-fd", "0"};
    const QStringList asRev = {"--user", "rev", "--password-fd", "0"};
    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
        const char* message;
    } refusals[] = {
        {"nobody signed in", {}, {}, "sign in with --user"},
        {"a wrong password", asOp, "rev-pw\n", "wrong user name or password"},
        {"an account that may not run tests", asRev, "rev-pw\n", "role operator"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        const Outcome o = run(QStringList{"--device", sim.line()} + c.args + unit, 60000, c.input);
        EXPECT_EQ(o.exitCode, 4) << o.err.constData();
        EXPECT_TRUE(o.err.contains(c.message)) << o.err.constData();
    }
    EXPECT_FALSE(sim.log().contains("rx ")) << sim.log().constData();
    EXPECT_TRUE(storedRuns().empty());

    const Outcome o =
        run(QStringList{"--device", sim.line(), "--json"} + asOp + unit, 60000, "op-pw\n");
    ASSERT_EQ(o.exitCode, 0) << o.err.constData();
    const std::vector<RunRecord> runs = storedRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].operatorName, QStringLiteral("op"));
}

TEST_F(ZelvRun, AMissingDeviceIsNamed) {
    const Outcome o =
        run({"--device", dir.filePath(QStringLiteral("no-such-line")), "1:tube=1,blank=9"});
    EXPECT_EQ(o.exitCode, 3);
    EXPECT_TRUE(o.err.contains("there is no device")) << o.err.constData();
}

// The validity checks in the JSON: flow times scattered by the instrument fail
// repeatability; with the usual scatter every check passes but the blank age
// (this tube's blank never measured here), and the log says so in its lines.
TEST_F(ZelvRun, ChecksTheRunsAndPrintsTheFailedOnes) {
    struct Case {
        const char* noise;
        bool repeatable;
    } cases[] = {{"1.0", false}, {"0.02", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.noise);
        Simulator sim(dir, {"--speed", "300", "--noise", c.noise, "--seed", "7"});
        ASSERT_TRUE(sim.ok());
        const Outcome o =
            run({"--device", sim.line(), "--json", "1:tube=3,blank=100,weight=0.125,measure=5"});
        ASSERT_EQ(o.exitCode, 0) << o.err.constData();
        const QString out = QString::fromUtf8(o.out);
        const QString json = out.trimmed().section(QLatin1Char('\n'), -1);
        const QRegularExpression check(QStringLiteral(
            "\\{\"name\":\"(\\w+)\",\"ok\":(true|false),\"value\":[^,]+,\"limit\":\"[^\"]*\"\\}"));
        QMap<QString, bool> passed;
        for (auto it = check.globalMatch(field(json, "checks")); it.hasNext();) {
            const auto m = it.next();
            passed[m.captured(1)] = m.captured(2) == QLatin1String("true");
        }
        EXPECT_EQ(passed.keys(), (QStringList{"blank_age", "relative_viscosity", "repeatability"}))
            << json.toStdString();
        EXPECT_EQ(passed.value("repeatability"), c.repeatable) << json.toStdString();
        EXPECT_TRUE(passed.value("relative_viscosity"));
        EXPECT_FALSE(passed.value("blank_age"));
        EXPECT_EQ(out.contains(QStringLiteral("U1 重复超差 ±")), !c.repeatable)
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("U1 空白未在本机测")));
    }
}

// A kill at chosen instants around a report block: with the run put in the
// outbox, with its block written, with its run released for delivery. Run
// again in the same folder, zelv-run finishes what the kill left, and every
// result ends once in the report file and once in the store, on either store.
struct KillInstant {
    const char* store;
    const char* point;
};

class ZelvRunKilled : public ZelvRun, public ::testing::WithParamInterface<KillInstant> {};

TEST_P(ZelvRunKilled, LeavesEveryResultOnceInTheReportAndOnceInTheStore) {
    TestStore store(QString::fromLatin1(GetParam().store));
    if (!store.available())
        GTEST_SKIP() << "no PostgreSQL cluster";
    Simulator sim(dir, {"--speed", "300"});
    ASSERT_TRUE(sim.ok());
    const auto zelvRun = [&](const QStringList& units, const QString& killAt) {
        QProcess process;
        QProcessEnvironment env = testEnvironment(dir);
        if (store.postgres())
            env.insert(QStringLiteral("ZELV_RESULTS_DB"), store.url());
        if (!killAt.isEmpty())
            env.insert(QStringLiteral("ZELV_TEST_KILL_AT"), killAt);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(ZELV_RUN_PATH),
                      QStringList{"--tube-file", tubeFile(), "--device", sim.line()} + units);
        EXPECT_TRUE(process.waitForFinished(60000));
        return Outcome{process.exitCode(), process.readAllStandardOutput(),
                       process.readAllStandardError()};
    };
    // Three units; the program ends at the point of the second block.
    const Outcome killed = zelvRun({"1:tube=11,sample=1,blank=100,weight=0.125",
                                    "2:tube=12,sample=2,blank=100,weight=0.125",
                                    "3:tube=13,sample=3,blank=100,weight=0.125"},
                                   QStringLiteral("%1:2").arg(GetParam().point));
    ASSERT_EQ(killed.exitCode, 137) << killed.err.constData();
    // The next run, on a unit of its own, finishes what the kill left.
    const Outcome next = zelvRun({"4:tube=14,sample=4,blank=100,weight=0.125"}, {});
    ASSERT_EQ(next.exitCode, 0) << next.err.constData();
    EXPECT_EQ(next.err.contains("appended 1 report block"),
              QByteArray(GetParam().point) == "block-pending")
        << next.err.constData();

    // The report file's blocks, each once, and one stored result for each.
    QByteArray report;
    for (const QString& name : QDir(dir.path()).entryList({"??????.txt"}, QDir::Files))
        if (!name.startsWith(QLatin1String("calc")))
            report += fileBytes(name);
    const QString text = QStringDecoder("GBK").decode(report);
    QStringList blocks = text.split(QStringLiteral("\r\n\r\n\r\n"), Qt::SkipEmptyParts);
    const qsizetype written = blocks.size();
    blocks.removeDuplicates();
    EXPECT_EQ(blocks.size(), written) << text.toStdString();
    ASSERT_EQ(written, 3) << text.toStdString(); // the killed run's first two and the next run's
    const std::vector<RunRecord> stored = ::storedRuns(
        store.postgres() ? store.url() : dir.filePath(QStringLiteral("zelv-results.sqlite")));
    std::vector<RunRecord> results;
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(results),
                 [](const RunRecord& r) { return r.endReason == RunRecord::kEndResult; });
    ASSERT_EQ(results.size(), 3u);
    for (const RunRecord& r : results) {
        EXPECT_FALSE(r.reportFile.isEmpty());
        EXPECT_EQ(blocks.filter(QStringLiteral("COM1-%1单元").arg(r.unit, 2)).size(), 1) << r.unit;
    }
    // Nothing waits: the outbox is empty.
    Outbox outbox(dir.filePath(QStringLiteral("zelv-results-outbox.sqlite")));
    QString error;
    EXPECT_EQ(outbox.waiting(&error), 0) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ZelvRun, ZelvRunKilled,
    ::testing::Values(
        KillInstant{"sqlite", "block-pending"}, KillInstant{"sqlite", "block-written"},
        KillInstant{"sqlite", "block-settled"}, KillInstant{"postgres", "block-pending"},
        KillInstant{"postgres", "block-written"}, KillInstant{"postgres", "block-settled"}),
    [](const auto& info) {
        return std::string(info.param.store) + "_" +
               QString::fromLatin1(info.param.point).remove(QLatin1Char('-')).toStdString();
    });
