// zelv-results and zelv-calc's corrections as processes: the export's bytes,
// its filters and encodings, verify's verdict and exit status, import, and a
// correction recorded as a new row.
#include "TestStores.h"
#include "core/results/ResultsStore.h"
#include "core/text/Gbk.h"
#include "core/unit/Report.h"
#include "core/unit/Viscosity.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Outcome runTool(const char* program, const QStringList& args, const QString& folder) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ZELV_RESULTS_DB"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QString::fromLatin1(program), args);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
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
        return runTool(ZELV_RESULTS_PATH, QStringList{"--db", m_test.url()} + args, m_test.folder());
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
    EXPECT_EQ(hash.toStdString(), "597d745887f726becbb88674a28af0ddd728f2eed068eb9bd1656b075df32118");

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
    const Outcome bom = results({"export", "--encoding", "utf-8-bom"});
    EXPECT_TRUE(bom.out.startsWith("\xEF\xBB\xBFrun_id,"));
    const Outcome gbk = results({"export", "--encoding", "gbk"});
    EXPECT_TRUE(gbk.out.contains(toGbk(QStringLiteral(",张工,"))));
    EXPECT_FALSE(gbk.out.contains(QStringLiteral("张工").toUtf8()));

    const Outcome toFile = results({"export", "--format", "json", "-o", "out.json"});
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err.constData();
    QFile file(m_test.folder() + QStringLiteral("/out.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 1);
    const Outcome nowhere = results({"export", "-o", "/nonexistent/folder/out.csv"});
    EXPECT_EQ(nowhere.exitCode, 3);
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
    EXPECT_EQ(exported({"--from", "2026-12-12", "--to", "2026-12-13"}), QStringLiteral("run-2 run-3"));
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
    EXPECT_EQ(broken.out, "broken at row 2 (run run-2): its content was changed after it was recorded\n");
}

TEST_F(ZelvResults, ImportsReportFilesOnce) {
    UnitRecord u;
    u.m_unitIndex = 2;
    u.m_tubeNo = 8;
    u.m_sampleNo = 12;
    u.m_blankTime = 95.0f;
    u.m_sampleWeight = 0.25f;
    const float times[] = {137.5f, 138.0f};
    takeResult(u, times, 2, QDateTime(QDate(2024, 12, 15), QTime(9, 30), QTimeZone::utc()).toSecsSinceEpoch());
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
    const Outcome secret = runTool(ZELV_RESULTS_PATH,
                                   {"--db", "postgresql://lab:s3cret@db.example/qc", "verify"},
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
    m_store.select({}, [&](const RunRecord& r) {
        rows.push_back(r);
        return true;
    }, &error);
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

    const Outcome noReason = runTool(ZELV_CALC_PATH, {"--db", m_test.url(), "--correct", original.runId},
                                     m_test.folder());
    EXPECT_EQ(noReason.exitCode, 2);
    const Outcome unknown = runTool(ZELV_CALC_PATH,
                                    {"--db", m_test.url(), "--correct", "no-such-run", "--reason", "x"},
                                    m_test.folder());
    EXPECT_EQ(unknown.exitCode, 3);
}

} // namespace
