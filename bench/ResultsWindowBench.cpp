// The results window's table on a store of 10^6 runs: opening it (the count
// and the first page, newest first) and a filtered first page. The goal is
// the first page within 300 ms, also where the store has accounts and the
// page carries each run's review state.
#include "core/accounts/Accounts.h"
#include "core/results/ResultsStore.h"
#include "ui/ResultsTableModel.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Points at main's temporary folder from before the first benchmark until main returns, so the
// stores built there outlive the benchmark that asked for them and go when the folder does. Null
// until main sets it, and storeOf and reviewedStoreOf use it unchecked.
QTemporaryDir* g_dir = nullptr;

// A store of `rows` runs, filled in one statement behind the chain's back:
// only reading is measured here.
QString storeOf(int rows) {
    const QString path = g_dir->filePath(QStringLiteral("runs-%1.sqlite").arg(rows));
    // A benchmark function can be entered more than once and several share one store, so a file of
    // this row count is taken as already filled.
    if (QFile::exists(path))
        return path;
    {
        // Opening the store creates the file and its tables. The block closes it again before the
        // raw connection below writes to the same file.
        ResultsStore store;
        QString error;
        store.open(*StoreLocation::parse(path, &error), &error);
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("DROP TRIGGER runs_no_update"));
        // Run i is recorded 60 s after run i - 1, so insertion order is also time order. Run 41,
        // for example, gets unit 1 + 41 % 6 = 6, tube 001 and sample 00000041; among 1000000 runs
        // each of the 40 tubes has 25000. Only one arg() may follow: it replaces the lowest
        // marker, %1, while a second would take the %03 of printf for a marker too.
        q.exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO runs (run_id, recorded_at, host, port, unit, method, mode, tube, "
                "sample, "
                "blank_time, weight, t1, t2, t3, average, relative_viscosity, result, end_reason, "
                "report_file, report_minute, program_version, operator, imported, corrects, "
                "correction_reason, checks, previous_hash, hash) "
                "SELECT 'run-' || i, strftime('%Y-%m-%dT%H:%M:%fZ', 1600000000 + i * 60, "
                "'unixepoch'), "
                "'station', 'COM1', 1 + i % 6, 1, 'sample', printf('%03d', i % 40), printf('%08d', "
                "i), "
                "95, 0.25, 137.5, 138, 138.5, 138, 1.45, 0.3974, 'result', '', '', '1.2', 'lab', "
                "0, '', "
                "'', '', '', '' FROM n")
                .arg(rows));
        db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, hence the
    // block above. The name must be free again because reviewedStoreOf uses it too.
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

// The same runs in a store with an account, every tenth run signed.
QString reviewedStoreOf(int rows) {
    const QString path = g_dir->filePath(QStringLiteral("reviewed-%1.sqlite").arg(rows));
    if (QFile::exists(path))
        return path;
    // A copy, so that the account and signatures stay out of the plain store the other benchmarks
    // open. storeOf has closed its connections by then, so the file is complete.
    QFile::copy(storeOf(rows), path);
    {
        ResultsStore store;
        QString error;
        store.open(*StoreLocation::parse(path, &error), &error);
        Accounts(store).add(std::nullopt, QStringLiteral("admin"), QStringLiteral("管理员"),
                            Role::Admin | Role::Reviewer, "bench-password");
    }
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QStringList values;
        // The same field list names the columns in the INSERT below, so values and columns stay in
        // step whatever its order. Fields without a case here get an empty text.
        for (const QString& field : ChainEvent::fieldNames()) {
            if (field == QLatin1String("event_id"))
                values << QStringLiteral("'e-' || i");
            else if (field == QLatin1String("action"))
                values << QStringLiteral("'signature'");
            else if (field == QLatin1String("run_id"))
                values << QStringLiteral("'run-' || (i * 10)");
            else if (field == QLatin1String("meaning"))
                values << QStringLiteral("'approved'");
            else if (field == QLatin1String("user_name"))
                values << QStringLiteral("'admin'");
            else
                values << QStringLiteral("''");
        }
        // With 1000000 runs this adds 100000 signatures, for run-10, run-20 and so on up to
        // run-1000000, numbered from seq 2000001 to 2100000.
        QSqlQuery q(db);
        q.exec(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO events (seq, %2) SELECT %3 + i, %4 FROM n")
                   .arg(rows / 10)
                   .arg(ChainEvent::fieldNames().join(QStringLiteral(", ")))
                   .arg(rows * 2)
                   .arg(values.join(QStringLiteral(", "))));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

void BM_OpenFirstPage(benchmark::State& state) {
    // Built outside the loop, so filling the store is not timed; each iteration then pays for a
    // new model, its opening and its destruction.
    const QString path = storeOf(int(state.range(0)));
    for (auto _ : state) {
        ResultsTableModel model;
        QString error;
        if (!model.open(path, &error))
            state.SkipWithError(error.toStdString().c_str());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel("goal: within 300 ms");
}
BENCHMARK(BM_OpenFirstPage)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenFirstPageWithReview(benchmark::State& state) {
    const QString path = reviewedStoreOf(int(state.range(0)));
    for (auto _ : state) {
        ResultsTableModel model;
        QString error;
        // Without the reviewShown check, a store whose account was not made would be timed as a
        // plain page and pass for a good result.
        if (!model.open(path, &error) || !model.reviewShown())
            state.SkipWithError("the store has no review");
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel("goal: within 300 ms");
}
BENCHMARK(BM_OpenFirstPageWithReview)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first page of the runs in one review state (the count walks them all).
void BM_ReviewStateFirstPage(benchmark::State& state) {
    const QString path = reviewedStoreOf(int(state.range(0)));
    ResultsTableModel model;
    QString error;
    model.open(path, &error);
    int n = 0;
    for (auto _ : state) {
        RunFilter filter;
        // Starts with unreviewed and alternates, so the four iterations are two of each and the
        // reported time is the mean over both states.
        filter.reviewState = n++ % 2 ? QStringLiteral("approved") : QStringLiteral("unreviewed");
        model.setFilter(filter);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_ReviewStateFirstPage)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_FilteredFirstPage(benchmark::State& state) {
    const QString path = storeOf(int(state.range(0)));
    // Opened once, outside the loop: only setting the filter and asking for the row count are
    // timed.
    ResultsTableModel model;
    QString error;
    model.open(path, &error);
    int tube = 0;
    for (auto _ : state) {
        RunFilter filter;
        // The five iterations of one pass ask for tubes 0 to 4, so no filter repeats the one
        // before.
        filter.tube = QString::number(tube++ % 40);
        model.setFilter(filter);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilteredFirstPage)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks its platform plugin when constructed. It replaces a
    // value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
