// The results store's costs.
//  - HandOver: what a finished run costs the thread it ends on (the station's
//    GUI thread): building its record and queueing it for the recorder's
//    thread. The goal is at most 1 ms per result.
//  - Append: rows per second into an SQLite store, each in its own
//    transaction with its chain hash, as the recorder delivers them.
//  - FirstPage: the newest 50 rows of a store of 10^5, as a results list
//    opens.
//  - SignIn: a sign-in with the right password on a store with accounts
//    (the password's hash is made to take a while). The goal is 1 s.
#include "core/accounts/Accounts.h"
#include "core/link/Protocol.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/settings/StationSettings.h"
#include "core/unit/MeasuringUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct NoLine : UnitLine {
    void sendToInstrument(const QByteArray&) override {}
};

RunRecord row(int n) {
    RunRecord r;
    r.runId = QStringLiteral("bench-%1").arg(n);
    r.recordedAt = utcNowText();
    r.host = QStringLiteral("station");
    r.port = QStringLiteral("COM1");
    r.unit = 1 + n % 6;
    r.method = 1;
    r.mode = QStringLiteral("sample");
    r.tube = QStringLiteral("%1").arg(n % 40, 3, 10, QLatin1Char('0'));
    r.sample = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    r.blankTime = 95.0f;
    r.weight = 0.25f;
    r.warmups = {137.0f, 137.5f};
    r.times = {137.5f, 138.0f, 138.5f};
    r.average = 138.0f;
    r.relativeViscosity = 1.45f;
    r.result = 0.3974f;
    r.endReason = RunRecord::kEndResult;
    return r;
}

void BM_HandOver(benchmark::State& state) {
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    StationSettings settings;
    NoLine line;
    MeasuringUnit unit(0, settings, line);
    UnitRecord parameters;
    parameters.m_tubeNo = 8;
    parameters.m_blankTime = 95.0f;
    parameters.m_sampleWeight = 0.25f;
    unit.start(parameters);
    // A result frame of three flow times: the unit's record holds a result.
    QByteArray frame = QByteArray::fromHex("F0E0010303");
    for (float t : {137.5f, 138.0f, 138.5f}) {
        const auto bytes = encodeTime(t);
        frame.append(reinterpret_cast<const char*>(bytes.data()), 4);
    }
    unit.handleData(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()));
    ResultsRecorder recorder(dir.filePath(QStringLiteral("store.sqlite")), dir.filePath(kOutboxFile));
    for (auto _ : state)
        recorder.record(recordOfRun(unit, MeasuringUnit::RunEnd::Result, settings, true));
    state.SetLabel("goal: under 1 ms a result");
}
BENCHMARK(BM_HandOver)->Iterations(2000)->UseRealTime();

void BM_Append(benchmark::State& state) {
    QTemporaryDir dir;
    ResultsStore store;
    QString error;
    if (!store.open(*StoreLocation::parse(dir.filePath(QStringLiteral("s.sqlite")), &error), &error))
        state.SkipWithError(error.toStdString().c_str());
    int n = 0;
    for (auto _ : state) {
        RunRecord r = row(n++);
        if (store.append(r, &error) != ResultsStore::Append::Added)
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Append)->Iterations(500)->UseRealTime();

void BM_FirstPage(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.sqlite"));
    ResultsStore store;
    QString error;
    store.open(*StoreLocation::parse(path, &error), &error);
    // Filled in one transaction behind the chain's back: only reading is timed.
    RunRecord first = row(0);
    store.append(first, &error);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO runs SELECT NULL, run_id || '-' || ?, recorded_at, host, port, unit, "
                                 "method, mode, tube, sample, blank_time, weight, w1, w2, w3, w4, w5, t1, t2, "
                                 "t3, t4, t5, average, relative_viscosity, result, k_value, polymerisation, "
                                 "end_reason, report_file, report_minute, program_version, operator, imported, "
                                 "corrects, correction_reason, previous_hash, hash FROM runs WHERE seq = 1"));
        for (int i = 1; i < state.range(0); ++i) {
            q.addBindValue(i);
            q.exec();
        }
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    RunFilter page;
    page.newestFirst = true;
    page.limit = 50;
    for (auto _ : state) {
        int rows = 0;
        store.select(page, [&](const RunRecord&) { return ++rows < 50; }, &error);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_FirstPage)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SignIn(benchmark::State& state) {
    QTemporaryDir dir;
    ResultsStore store;
    QString error;
    if (!store.open(*StoreLocation::parse(dir.filePath(QStringLiteral("s.sqlite")), &error), &error))
        state.SkipWithError(error.toStdString().c_str());
    Accounts accounts(store);
    if (!accounts.add(std::nullopt, QStringLiteral("root"), QStringLiteral("Root"), Role::Admin,
                      "a password of some length")
             .ok())
        state.SkipWithError("the account could not be made");
    for (auto _ : state) {
        Account account;
        if (!accounts.signIn(QStringLiteral("root"), "a password of some length", &account).ok())
            state.SkipWithError("the sign-in was refused");
    }
    state.SetLabel("goal: at most 1 s");
}
BENCHMARK(BM_SignIn)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
