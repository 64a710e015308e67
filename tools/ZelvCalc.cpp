// zelv-calc: recomputes a run's figures from its flow times, and re-issues its
// report, with the unit's own calculation and report code. The lab's answer to
// a mistyped sample weight or blank time.
//
//   zelv-calc [--method M] [--mode sample|blank] --blank T0 --weight W [--json]
//             [--report FILE --at "YYYY-MM-DD HH:MM" --port P --unit U --tube N
//              [--sample S]] TIME...
//   zelv-calc --correct RUN_ID --reason TEXT [--db URL] [--method M] [--blank T0]
//             [--weight W] [--json] [--user NAME [--password-fd N]] [TIME...]
//
// A correction recomputes a recorded run: what is not given comes from the
// run in the results store, and the result is recorded as a new row that
// names the run it corrects, the reason and the operator. The old row stays.
//
// Output: the lines the unit logs for the result, or with --json one object
// whose numbers print with "%.9g" so single-precision values read back to the
// same bits. Bad arguments: one line on stderr, exit status 2, nothing written.
// A report that cannot be written: the operator's message on stderr, status 1.
// A correction whose run cannot be read, or that cannot be recorded: status 3.
// Once the store has accounts a correction needs an operator's sign-in
// (--user); refused, or an account that may not correct: status 4.
//
// With a LIMS drop folder set (the profile's Results/LimsFolder) a recorded
// correction gets its LIMS file as a run does: at once, or, where the lab
// sends only approved runs (Results/LimsAfterApproval on a store with
// accounts), when it is approved. It waits in the outbox of the working
// folder until it is written.
#include "CommandLine.h"
#include "TerminalSignIn.h"
#include "core/platform/Console.h"
#include "core/results/LimsDrop.h"
#include "core/results/Outbox.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/results/StationKeys.h"
#include "core/results/WitnessNote.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "core/unit/NumberText.h"
#include "core/unit/Report.h"
#include "core/unit/RunLog.h"
#include "core/unit/UnitRecord.h"
#include "core/unit/Viscosity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kMaxTimes = 5;

const char kUsage[] = QT_TRANSLATE_NOOP(
    "zelv-calc",
    "usage: zelv-calc [--method M] [--mode sample|blank] --blank T0 --weight W [--json]\n"
    "                 [--report FILE --at \"YYYY-MM-DD HH:MM\" --port P --unit U --tube N\n"
    "                  [--sample S]] TIME...\n"
    "  M        measuring method: 1 国标1:1, 2 涤纶2:3, 3 邻二氯苯, 4 聚氯乙烯 (default 1)\n"
    "  T0, W    blank flow time in s and sample weight in g (sample mode)\n"
    "  TIME     up to five flow times in s; negative ones count as positive\n"
    "  --json   one JSON object instead of the log lines\n"
    "  --report append the run's report block to FILE (the sample number only in sample mode)\n"
    "       zelv-calc --correct RUN_ID --reason TEXT [--db URL] [--method M] [--blank T0]\n"
    "                 [--weight W] [--json] [--user NAME [--password-fd N]] [TIME...]\n"
    "  --correct recompute the recorded run RUN_ID (what is not given comes from it) and\n"
    "           record the result as its correction, with the reason and the operator\n"
    "  --db     the results store (default as zelv-results: ZELV_RESULTS_DB, the profile,\n"
    "           else ./zelv-results.sqlite)\n"
    "  --user   who corrects, once the store has accounts; the password is typed without\n"
    "           echo, or is the first line read from file descriptor --password-fd N\n"
    "exit status: 0 done, 1 the report could not be written, 2 bad arguments, 3 the run\n"
    "could not be read or recorded, 4 the sign-in was refused or may not correct\n");

struct Options {
    std::optional<int> method;
    std::optional<bool> sample;
    bool json = false;
    std::optional<float> blank;
    std::optional<float> weight;
    std::vector<float> times;
    std::optional<std::string> report;
    std::optional<std::string> at;
    std::optional<int> port;
    std::optional<int> unit;
    std::optional<int> tube;
    std::optional<int> sampleNo;
    std::optional<std::string> correct;
    QString user;        // --user: who corrects, once the store has accounts
    int passwordFd = -1; // --password-fd
    std::string reason;
    std::optional<std::string> db;
};

// Decimal text to a 32-bit float through double, as the parameter dialog
// converts what the operator types.
float parseFloat(std::string_view name, std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        throw BadArguments{QCoreApplication::translate("zelv-calc", "%1 needs a number, not \"%2\"")
                               .arg(QString::fromUtf8(name), QString::fromUtf8(text))};
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        throw BadArguments{
            QCoreApplication::translate("zelv-calc", "%1 is out of the single-precision range: %2")
                .arg(QString::fromUtf8(name), QString::fromUtf8(text))};
    return static_cast<float>(value);
}

Options parseArguments(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (optionsEnded || !arg.starts_with("--")) {
            if (o.times.size() == kMaxTimes)
                throw BadArguments{
                    QCoreApplication::translate("zelv-calc", "at most five flow times")};
            o.times.push_back(std::fabs(parseFloat(
                QCoreApplication::translate("zelv-calc", "a flow time").toStdString(), arg)));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--json") {
            o.json = true;
            continue;
        }
        const auto [name, value] = optionValue(
            argc, argv, i,
            {"--method", "--mode", "--blank", "--weight", "--report", "--at", "--port", "--unit",
             "--tube", "--sample", "--correct", "--reason", "--db", "--user", "--password-fd"});
        if (name == "--method") {
            o.method = parseInt(name, value);
        } else if (name == "--mode") {
            if (value != "sample" && value != "blank")
                throw BadArguments{QCoreApplication::translate(
                                       "zelv-calc", "--mode is sample or blank, not \"%1\"")
                                       .arg(QString::fromUtf8(value))};
            o.sample = value == "sample";
        } else if (name == "--blank") {
            o.blank = parseFloat(name, value);
        } else if (name == "--weight") {
            o.weight = parseFloat(name, value);
        } else if (name == "--report") {
            if (value.empty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-calc", "--report needs a file name")};
            o.report = std::string(value);
        } else if (name == "--at") {
            o.at = std::string(value);
        } else if (name == "--port") {
            o.port = parseInt(name, value);
        } else if (name == "--unit") {
            o.unit = parseInt(name, value);
        } else if (name == "--tube") {
            o.tube = parseInt(name, value);
        } else if (name == "--sample") {
            o.sampleNo = parseInt(name, value);
        } else if (name == "--correct") {
            o.correct = std::string(value);
        } else if (name == "--reason") {
            o.reason = std::string(value);
        } else if (name == "--db") {
            o.db = std::string(value);
        } else if (name == "--user") {
            o.user = argumentText(value);
            if (o.user.isEmpty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-calc", "--user needs a user name")};
        } else if (name == "--password-fd") {
            o.passwordFd = parseInt(name, value);
            if (o.passwordFd < 0)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-calc", "--password-fd needs a file descriptor number")};
        } else {
            throw BadArguments{QCoreApplication::translate("zelv-calc", "unknown option %1")
                                   .arg(QString::fromUtf8(name))};
        }
    }

    if (o.correct) {
        if (o.correct->empty())
            throw BadArguments{QCoreApplication::translate(
                "zelv-calc", "--correct needs the run id of the run to correct")};
        if (QString::fromStdString(o.reason).trimmed().isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-calc", "--correct needs a --reason")};
        if (o.report || o.sample)
            throw BadArguments{QCoreApplication::translate(
                "zelv-calc", "a correction takes its mode and report from the run; "
                             "--report and --mode do not go with --correct")};
    } else if (!o.reason.empty() || o.db) {
        throw BadArguments{
            QCoreApplication::translate("zelv-calc", "--reason and --db belong to --correct")};
    }
    if (!o.correct && (!o.user.isEmpty() || o.passwordFd >= 0))
        throw BadArguments{QCoreApplication::translate(
            "zelv-calc", "--user and --password-fd belong to --correct")};
    if (o.passwordFd >= 0 && o.user.isEmpty())
        throw BadArguments{
            QCoreApplication::translate("zelv-calc", "--password-fd belongs to --user")};
    if (!o.correct && o.sample.value_or(true) && !o.blank)
        throw BadArguments{
            QCoreApplication::translate("zelv-calc", "--blank is needed in sample mode")};
    if (!o.correct && o.sample.value_or(true) && !o.weight)
        throw BadArguments{
            QCoreApplication::translate("zelv-calc", "--weight is needed in sample mode")};
    if (o.report) {
        if (!o.at || !o.port || !o.unit || !o.tube || (o.sample.value_or(true) && !o.sampleNo))
            throw BadArguments{
                o.sample.value_or(true)
                    ? QCoreApplication::translate(
                          "zelv-calc", "--report needs --at, --port, --unit, --tube and --sample")
                    : QCoreApplication::translate(
                          "zelv-calc", "--report needs --at, --port, --unit and --tube")};
        if (*o.port < 1 || *o.port > 255)
            throw BadArguments{
                QCoreApplication::translate("zelv-calc", "--port is a port number 1..255")};
        if (*o.unit < 1 || *o.unit > 6)
            throw BadArguments{
                QCoreApplication::translate("zelv-calc", "--unit is a unit number 1..6")};
    } else if (o.at || o.port || o.unit || o.tube || o.sampleNo) {
        throw BadArguments{QCoreApplication::translate(
            "zelv-calc", "--at, --port, --unit, --tube and --sample belong to --report")};
    }
    return o;
}

// "YYYY-MM-DD HH:MM" as a local time. The report prints the time back from the
// stored value, so a text that does not come back the same (a time skipped by
// a daylight-saving change) is refused rather than reported differently.
std::int64_t parseLocalTime(const std::string& text) {
    const QString at = QString::fromStdString(text);
    const QDateTime time = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (at.size() != 16 || !time.isValid() || reportTimeText(time.toSecsSinceEpoch()) != at)
        throw BadArguments{
            QCoreApplication::translate("zelv-calc",
                                        "--at needs a local time \"YYYY-MM-DD HH:MM\", not \"%1\"")
                .arg(at)};
    return time.toSecsSinceEpoch();
}

QString json(const UnitRecord& unit, int method) {
    const bool sample = unit.m_mode != 0;
    const bool pvc = sample && method == kMethodPvc;
    const QString null = QStringLiteral("null");
    return QStringLiteral("{\"count\": %1, \"avg_time\": %2, \"relative_viscosity\": %3, "
                          "\"result\": %4, \"k_value\": %5, \"poly_degree\": %6}")
        .arg(QString::number(unit.m_timeCount), jsonNumber(unit.m_avgTime),
             sample ? jsonNumber(relativeViscosity(unit)) : null, jsonNumber(unit.m_result),
             pvc ? jsonNumber(unit.m_kValue) : null, pvc ? jsonNumber(unit.m_polyDegree) : null);
}

void print(const QString& text, FILE* stream = stdout) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

void printError(const QString& text) {
    print(QStringLiteral("zelv-calc: ") + text + QLatin1Char('\n'), stderr);
}

// This folder's outbox notes the store's newest row after a write, as the
// recorder does after its own.
void noteWhatWasWritten(ResultsStore& store) {
    const WitnessNote note = noteNewestPointHere(store);
    if (note.outcome == WitnessNote::Outcome::Failed)
        printError(QCoreApplication::translate(
                       "zelv-calc", "the store's newest row could not be noted in %1: %2")
                       .arg(kOutboxFile, note.error));
    else if (note.outcome == WitnessNote::Outcome::HistoryBroken)
        printError(
            QCoreApplication::translate("zelv-calc", "NOT WHOLE: %1").arg(note.check.problem()));
}

} // namespace

// Fills what the command line left out of a correction from the run it
// corrects; the text says why it cannot.
QString takeFromRun(Options& o, ResultsStore& store, RunRecord& original) {
    QString error;
    const QString url =
        o.db ? argumentText(*o.db)
             : storeUrlFromEnvironment(
                   StationSettings().profileValue(QStringLiteral("Results/Database")).toString());
    const std::optional<StoreLocation> location = StoreLocation::parse(url, &error);
    if (!location || !store.open(*location, &error))
        return QCoreApplication::translate("zelv-calc", "cannot open the results store %1: %2")
            .arg(url, error);
    const std::optional<RunRecord> found = store.find(QString::fromStdString(*o.correct), &error);
    if (!found)
        return error.isEmpty() ? QCoreApplication::translate(
                                     "zelv-calc", "there is no run %1 in the results store")
                                     .arg(QString::fromStdString(*o.correct))
                               : error;
    original = *found;
    if (original.times.empty())
        return QCoreApplication::translate("zelv-calc", "the run %1 has no flow times to recompute")
            .arg(original.runId);
    o.sample = original.mode == QLatin1String("sample");
    if (!o.method)
        o.method = original.method;
    if (*o.method == 0 && o.sample.value())
        return QCoreApplication::translate(
                   "zelv-calc", "the run %1 does not name its measuring method (an imported "
                                "report); give it with --method")
            .arg(original.runId);
    if (!o.blank)
        o.blank = original.blankTime.value_or(0.0f);
    if (!o.weight)
        o.weight = original.weight.value_or(0.0f);
    if (o.times.empty())
        o.times = original.times;
    return {};
}

// The correction's row: the run as recorded, with the recomputed figures.
RunRecord correctionOf(const RunRecord& original, const UnitRecord& unit, int method,
                       const std::string& reason, const QString& by) {
    RunRecord r = original;
    const auto finite = [](float v) {
        return std::isfinite(v) ? std::optional<float>(v) : std::nullopt;
    };
    r.runId = newRunId();
    r.recordedAt = utcNowText();
    r.host = QSysInfo::machineHostName();
    r.method = method;
    r.times.assign(unit.m_time, unit.m_time + std::min(unit.m_timeCount, RunRecord::kMaxTimes));
    r.average = finite(unit.m_avgTime);
    const bool sample = unit.m_mode != 0;
    r.blankTime = sample ? finite(unit.m_blankTime) : std::nullopt;
    r.weight = sample ? finite(unit.m_sampleWeight) : std::nullopt;
    r.relativeViscosity = sample ? finite(relativeViscosity(unit)) : std::nullopt;
    r.result = sample ? finite(unit.m_result) : std::nullopt;
    r.kValue = sample && method == kMethodPvc ? finite(unit.m_kValue) : std::nullopt;
    r.polymerisation = sample && method == kMethodPvc ? finite(unit.m_polyDegree) : std::nullopt;
    r.endReason = RunRecord::kEndResult;
    // The report named by the old row does not hold these figures.
    r.reportFile.clear();
    r.reportMinute.clear();
    r.programVersion = programVersion();
    r.operatorName = by;
    r.imported = false;
    r.corrects = original.runId;
    r.correctionReason = QString::fromStdString(reason).trimmed();
    r.previousHash.clear();
    r.hash.clear();
    return r;
}

// The correction's file for the LIMS drop folder, queued in the outbox and
// written, as the station's recorder sends a run once it is in the store.
// Where files wait for approval, the approval sends it (the station's or
// zelv-results sign). A file not written waits for the next program that
// records in this folder; the correction stands all the same.
void sendToLims(ResultsStore& store, const RunRecord& correction) {
    StationSettings settings;
    const QString dropFolder = settings.profileValue(kLimsFolderKey).toString();
    if (dropFolder.isEmpty())
        return;
    QString error;
    const qint64 accounts = store.accountCount(&error);
    const bool reviewed = accounts > 0;
    if (reviewed && settings.profileValue(kLimsAfterApprovalKey).toBool())
        return;
    const QString outboxPath = QDir::current().absoluteFilePath(kOutboxFile);
    Outbox outbox(outboxPath);
    // A store with accounts gives its files the review columns.
    if (accounts < 0 ||
        !outbox.delivered(correction, true, &error,
                          reviewed ? std::optional<ReviewState>(ReviewState()) : std::nullopt)) {
        printError(QCoreApplication::translate("zelv-calc", "the LIMS file of %1 is not queued: %2")
                       .arg(correction.runId, error));
        return;
    }
    LimsDrop drop(outboxPath, dropFolder);
    QObject::connect(&drop, &LimsDrop::failed, [](const QString& reason) {
        printError(QCoreApplication::translate(
                       "zelv-calc", "a LIMS file cannot be written (%1); it waits in %2 for the "
                                    "next program that records here")
                       .arg(reason, kOutboxFile));
    });
    drop.drain();
}

int main(int argc, char** argv) {
    argv = useUtf8Console(argc, argv);
    if (asksForHelp(argc, argv)) {
        QCoreApplication application(argc, argv);
        installChosenLanguage();
        print(QCoreApplication::translate("zelv-calc", kUsage));
        return 0;
    }
    QCoreApplication application(argc, argv);
    installChosenLanguage();

    Options o;
    UnitRecord unit;
    ResultsStore store;
    RunRecord original;
    QString correctedBy = operatorLoginName();
    try {
        o = parseArguments(argc, argv);
        if (o.correct) {
            const QString problem = takeFromRun(o, store, original);
            if (!problem.isEmpty()) {
                printError(problem);
                return 3;
            }
            const TerminalSignIn in =
                signInAtTerminal("zelv-calc", store, o.user, o.passwordFd, Action::CorrectRun);
            if (in.status != 0) {
                // A refused sign-in is an event of the history too.
                if (in.status == kSignInRefusedStatus)
                    noteWhatWasWritten(store);
                return in.status;
            }
            if (in.account)
                correctedBy = in.account->userName;
        }
        unit.m_mode = o.sample.value_or(true) ? 1 : 0;
        unit.m_blankTime = o.blank.value_or(0.0f);
        unit.m_sampleWeight = o.weight.value_or(0.0f);
        if (o.report) {
            unit.m_unitIndex = *o.unit - 1;
            unit.m_tubeNo = *o.tube;
            unit.m_sampleNo = o.sampleNo.value_or(0);
        }
        const std::int64_t resultTime =
            o.at ? parseLocalTime(*o.at) : QDateTime::currentSecsSinceEpoch();
        takeResult(unit, o.times.data(), int(o.times.size()), resultTime);
    } catch (const BadArguments& bad) {
        printError(QCoreApplication::translate("zelv-calc", "%1 (see --help)")
                       .arg(QString::fromStdString(bad.message)));
        return 2;
    }

    const int method = o.method.value_or(1);
    computeFigures(unit, method);
    if (o.json)
        print(json(unit, method) + QLatin1Char('\n'));
    else
        print(resultLines(unit, method).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    std::fflush(stdout);

    if (o.correct) {
        RunRecord correction = correctionOf(original, unit, method, o.reason, correctedBy);
        QString error;
        // Signed as this host's station at the run's port records its runs.
        StationKeys keys(StationSettings().userDataFolder());
        if (!keys.sign(correction, &error)) {
            printError(QCoreApplication::translate(
                           "zelv-calc", "the correction is not recorded: it cannot be signed (%1)")
                           .arg(error));
            return 3;
        }
        if (store.append(correction, &error) != ResultsStore::Append::Added) {
            printError(
                QCoreApplication::translate("zelv-calc", "the correction could not be recorded: %1")
                    .arg(error));
            return 3;
        }
        printError(QCoreApplication::translate("zelv-calc", "recorded %1, correcting %2")
                       .arg(correction.runId, original.runId));
        sendToLims(store, correction);
        noteWhatWasWritten(store);
    }

    if (o.report) {
        const QString path = argumentText(*o.report);
        const QByteArray block = reportBlock(unit, method, *o.port);
        const QString failure = reportFailureText(appendReport(path, block));
        if (!failure.isEmpty()) {
            printError(QStringLiteral("%1 %2").arg(failure, path));
            return 1;
        }
    }
    return 0;
}
