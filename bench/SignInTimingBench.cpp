// Whether a sign-in tells by its time that a user name exists: an unknown
// name and a known name with a wrong password, on an SQLite store in a
// temporary folder (or --db URL).
//
// - In one process, one after the other: 20 tries of each, alternating, the
//   first try an unknown name.
// - As the first question of a fresh process, asked at once after the
//   accounts are opened: 20 processes of each (this program again, with
//   --first-try). Where the decoy hash of unknown names were made only when
//   first needed, an unknown name's first sign-in would take twice as long.
//
// Prints the medians of both and their ratio; the goal is a difference
// within 10 %.
//
//   sign_in_timing_bench [--tries N] [--db URL]
#include "core/accounts/Accounts.h"
#include "core/accounts/PasswordHash.h"
#include "core/results/ResultsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {
const QString kKnown = QStringLiteral("bench-known");
const QString kUnknown = QStringLiteral("bench-nobody");

// Wrong passwords never lock the account here: the lock's own path is not
// what is measured.
SignInPolicy neverLocks() {
    SignInPolicy policy;
    policy.maxFailures = 1000000;
    return policy;
}

std::optional<StoreLocation> openStore(ResultsStore& store, const QString& url) {
    QString error;
    std::optional<StoreLocation> location = StoreLocation::parse(url, &error);
    if (!location || !store.open(*location, &error)) {
        std::fprintf(stderr, "the store %s cannot be opened: %s\n", qPrintable(url),
                     qPrintable(error));
        return std::nullopt;
    }
    return location;
}

double signInMs(Accounts& accounts, const QString& name) {
    Account signedIn;
    QElapsedTimer timer;
    timer.start();
    accounts.signIn(name, "not the password", &signedIn);
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char* what, const std::vector<double>& unknown,
            const std::vector<double>& known) {
    const double u = median(unknown);
    const double k = median(known);
    const double difference = 100.0 * std::abs(u - k) / std::min(u, k);
    std::printf("%s:\n  unknown name:   median %7.2f ms of %zu tries\n"
                "  wrong password: median %7.2f ms of %zu tries\n"
                "  difference %.1f %% (goal: within 10 %%): %s\n",
                what, u, unknown.size(), k, known.size(), difference,
                difference <= 10.0 ? "met" : "NOT MET");
}

// The child: one sign-in as the first question of this process.
int firstTry(const QString& url, const QString& name) {
    ResultsStore store;
    if (!openStore(store, url))
        return 3;
    // As the tools do before they read the password: here the sign-in
    // follows at once, so its time holds the rest of the decoy's making.
    Accounts::prepareDecoy();
    Accounts accounts(store, neverLocks());
    std::printf("%.3f\n", signInMs(accounts, name));
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int tries = 20;
    QString url;
    QString first;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--tries"))
            tries = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--db"))
            url = args[i + 1];
        else if (args[i] == QLatin1String("--first-try"))
            first = args[i + 1];
    }
    if (!first.isEmpty())
        return firstTry(url, first);

    QTemporaryDir dir;
    if (url.isEmpty())
        url = dir.filePath(QStringLiteral("zelv-results.sqlite"));
    {
        // The account is made without an Accounts, so nothing of the decoy
        // is made before the measured processes ask their first question.
        ResultsStore store;
        if (!openStore(store, url))
            return 3;
        QString error;
        Account known;
        if (store.findAccount(kKnown, &known, &error) != ResultsStore::Lookup::Found) {
            known.userName = kKnown;
            known.fullName = QStringLiteral("Bench");
            known.roles = Role::Operator;
            known.passwordHash = hashPassword("the password");
            known.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            if (store.addAccount(known, false, nullptr, &error) !=
                ResultsStore::AddAccount::Added) {
                std::fprintf(stderr, "the account cannot be made: %s\n", qPrintable(error));
                return 3;
            }
        }
    }

    std::vector<double> unknown;
    std::vector<double> known;
    for (int i = 0; i < tries; ++i)
        for (const QString& name : {kUnknown, kKnown}) {
            QProcess child;
            child.start(app.applicationFilePath(),
                        {QStringLiteral("--db"), url, QStringLiteral("--first-try"), name});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "a first try failed: %s\n",
                             child.readAllStandardError().constData());
                return 1;
            }
            (name == kUnknown ? unknown : known)
                .push_back(child.readAllStandardOutput().trimmed().toDouble());
        }
    report("the first question of a fresh process", unknown, known);

    unknown.clear();
    known.clear();
    ResultsStore store;
    if (!openStore(store, url))
        return 3;
    Accounts accounts(store, neverLocks());
    for (int i = 0; i < tries; ++i) {
        unknown.push_back(signInMs(accounts, kUnknown));
        known.push_back(signInMs(accounts, kKnown));
    }
    report("one process, one try after another", unknown, known);
    return 0;
}
