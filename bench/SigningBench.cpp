// What signatures cost.
//  - OpenKey: opening a signer's sealed secret key with the password (the
//    Argon2id derivation), which every signature adds to the sign-in it
//    already needs; with the Ed25519 signature itself. Goal: at most 50 ms.
//  - Sign: a whole signature as the station and zelv-results make it (the
//    password checked, the key opened, the run looked up, signed).
//  - StationSign: what a station's signature adds to recording a run: the
//    run's text and its Ed25519 signature, with the key already read. Goal:
//    at most 5 ms.
//  - DeliveryCheck: what the recorder checks before delivering a run from
//    the outbox: the station's signature over the run.
//  - Verify: verify over a store of 10^5 runs, each signed by its station
//    (whose key an admin registered) and approved by a signed signature,
//    with its accounts: every hash, every signature, the accounts table.
//    Goal: at most 30 s.
#include "core/accounts/Accounts.h"
#include "core/accounts/SigningKey.h"
#include "core/results/ResultsStore.h"
#include "core/results/StationKeys.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
const QByteArray kPassword = "a password of some length";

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
    r.times = {100.0f + float(n % 50)};
    r.operatorName = QStringLiteral("op");
    r.endReason = RunRecord::kEndResult;
    return r;
}

// A store with an admin and a reviewer, and `runs` runs signed by their
// station (whose key is in `keys`), which the admin registered.
bool makeStore(ResultsStore& store, const QString& path, int runs, StationKeys& keys,
               QString* error) {
    if (!store.open(*StoreLocation::parse(path, error), error))
        return false;
    Accounts accounts(store);
    Account root;
    if (!accounts
             .add(std::nullopt, QStringLiteral("root"), QStringLiteral("Root"), Role::Admin,
                  kPassword)
             .ok() ||
        !accounts.signIn(QStringLiteral("root"), kPassword, &root).ok() ||
        !accounts.add(root, QStringLiteral("rev"), QStringLiteral("Rev"), Role::Reviewer, kPassword)
             .ok())
        return false;
    for (int n = 0; n < runs;) {
        if (!store.beginBatch(error))
            return false;
        for (int i = 0; i < 1000 && n < runs; ++i, ++n) {
            RunRecord r = row(n);
            if (!keys.sign(r, error) || store.append(r, error) != ResultsStore::Append::Added)
                return false;
        }
        if (!store.commitBatch(error))
            return false;
    }
    const std::shared_ptr<const SigningKey> station = keys.keyOf(QStringLiteral("COM1"), error);
    return station && accounts
                          .trustStation(root, QStringLiteral("station"), QStringLiteral("COM1"),
                                        station->publicKey())
                          .ok();
}

void BM_StationSign(benchmark::State& state) {
    QTemporaryDir dir;
    StationKeys keys(dir.path());
    QString error;
    if (!keys.keyOf(QStringLiteral("COM1"), &error))
        state.SkipWithError(error.toStdString().c_str());
    int n = 0;
    for (auto _ : state) {
        RunRecord run = row(n++);
        keys.sign(run, &error);
        benchmark::DoNotOptimize(run.stationSignature);
    }
    state.SetLabel("per run recorded; goal: at most 5 ms");
}
BENCHMARK(BM_StationSign)->Unit(benchmark::kMicrosecond);

void BM_DeliveryCheck(benchmark::State& state) {
    QTemporaryDir dir;
    StationKeys keys(dir.path());
    QString error;
    RunRecord run = row(1);
    if (!keys.sign(run, &error))
        state.SkipWithError(error.toStdString().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(stationSignatureProblem(run));
    state.SetLabel("per run delivered from the outbox");
}
BENCHMARK(BM_DeliveryCheck)->Unit(benchmark::kMicrosecond);

void BM_OpenKey(benchmark::State& state) {
    const std::shared_ptr<const SigningKey> key = SigningKey::generate();
    const QByteArray box = key->seal(kPassword);
    const QByteArray bytes(600, 'x'); // about a signature event's text
    for (auto _ : state) {
        const std::shared_ptr<const SigningKey> opened = SigningKey::open(box, kPassword);
        if (!opened)
            state.SkipWithError("the box did not open");
        else
            benchmark::DoNotOptimize(opened->sign(bytes));
    }
    state.SetLabel("goal: at most 50 ms");
}
BENCHMARK(BM_OpenKey)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sign(benchmark::State& state) {
    QTemporaryDir dir;
    ResultsStore store;
    QString error;
    StationKeys keys(dir.filePath(QStringLiteral("keys")));
    if (!makeStore(store, dir.filePath(QStringLiteral("s.sqlite")), 10, keys, &error))
        state.SkipWithError(error.toStdString().c_str());
    Accounts accounts(store);
    for (auto _ : state) {
        std::vector<ChainEvent> signatures;
        if (!accounts
                 .sign(QStringLiteral("rev"), kPassword, Meaning::Reviewed, {},
                       {QStringLiteral("bench-1")}, signatures)
                 .ok())
            state.SkipWithError("the signature was refused");
    }
    state.SetLabel("sign-in and signature; compare with results_bench's SignIn");
}
BENCHMARK(BM_Sign)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Verify(benchmark::State& state) {
    QTemporaryDir dir;
    ResultsStore store;
    QString error;
    const int runs = int(state.range(0));
    StationKeys keys(dir.filePath(QStringLiteral("keys")));
    if (!makeStore(store, dir.filePath(QStringLiteral("s.sqlite")), runs, keys, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    // Every run approved: the reviewer's key opened once, each signature
    // made as Accounts::sign makes it.
    Account reviewer;
    store.findAccount(QStringLiteral("rev"), &reviewer, &error);
    const std::shared_ptr<const SigningKey> key = SigningKey::open(reviewer.secretBox, kPassword);
    std::vector<ChainEvent> batch;
    RunFilter all;
    store.select(
        all,
        [&](const RunRecord& run) {
            ChainEvent event = newChainEvent(ChainEvent::kSignature, QStringLiteral("rev"));
            event.runId = run.runId;
            event.runHash = run.hash;
            event.meaning = meaningName(Meaning::Approved);
            event.signature = key->sign(event.signedBytes());
            batch.push_back(event);
            return true;
        },
        &error);
    for (size_t from = 0; from < batch.size(); from += 1000) {
        std::vector<ChainEvent> part(batch.begin() + qsizetype(from),
                                     batch.begin() +
                                         qsizetype(std::min(from + 1000, batch.size())));
        if (store.appendEvents(part, &error) != ResultsStore::Append::Added) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    for (auto _ : state) {
        const ResultsStore::Verdict verdict = store.verify(&error);
        if (!verdict.whole || !verdict.signaturesHold() || verdict.runs.registered != runs)
            state.SkipWithError("the store does not verify");
        benchmark::DoNotOptimize(verdict.rows);
    }
    state.SetLabel("runs, each station-signed with a signed approval; goal: at most 30 s for "
                   "10^5");
}
BENCHMARK(BM_Verify)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
