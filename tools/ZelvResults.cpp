// zelv-results: the results store from a terminal, on the core alone.
//
//   zelv-results [--db URL] export [filters] [--format csv|json]
//                [--encoding utf-8|utf-8-bom|gbk] [-o FILE]
//   zelv-results [--db URL] verify
//   zelv-results [--db URL] import FILE...
//
// Exit status: 0 done; 1 the chain is broken (verify); 2 bad arguments;
// 3 the store or a file could not be used.
#include "core/results/ReportImport.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunExport.h"
#include "core/settings/StationSettings.h"
#include "CommandLine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <string>
#include <string_view>

namespace {
const char kUsage[] =
    "usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]\n"
    "                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]\n"
    "                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE]\n"
    "       zelv-results [--db URL] verify\n"
    "       zelv-results [--db URL] import FILE...\n"
    "  --db  the results store: postgresql://user@host:5432/db?sslmode=require, or an\n"
    "        SQLite file; default ZELV_RESULTS_DB, else the profile's Results/Database,\n"
    "        else ./zelv-results.sqlite. Passwords come from PGPASSWORD or ~/.pgpass.\n"
    "exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file\n"
    "could not be used\n";

constexpr int kBroken = 1;
constexpr int kUnusable = 3;

void say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QDate parseDate(std::string_view name, std::string_view text) {
    const QDate date = QDate::fromString(qs(text), Qt::ISODate);
    if (!date.isValid() || text.size() != 10)
        throw BadArguments{std::string(name) + " needs a date YYYY-MM-DD, not \"" +
                           std::string(text) + "\""};
    return date;
}

struct Options {
    QString db;
    QString command;
    RunFilter filter;
    ExportFormat format = ExportFormat::Csv;
    ExportEncoding encoding = ExportEncoding::Utf8;
    QString output;
    QStringList files;
};

Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-"))
            break;
        const auto [name, value] = optionValue(argc, argv, i, {"--db"});
        if (name != "--db")
            throw BadArguments{"unknown option " + std::string(name)};
        o.db = qs(value);
    }
    if (i >= argc)
        throw BadArguments{"no command given"};
    o.command = qs(argv[i++]);
    if (o.command == QLatin1String("verify")) {
        if (i < argc)
            throw BadArguments{"verify takes no arguments"};
    } else if (o.command == QLatin1String("import")) {
        for (; i < argc; ++i)
            o.files << QString::fromLocal8Bit(argv[i]);
        if (o.files.isEmpty())
            throw BadArguments{"import needs at least one file"};
    } else if (o.command == QLatin1String("export")) {
        for (; i < argc; ++i) {
            const auto [name, value] =
                optionValue(argc, argv, i,
                            {"--from", "--to", "--tube", "--sample", "--unit", "--mode",
                             "--format", "--encoding", "-o"});
            if (name == "--from") {
                o.filter.from = parseDate(name, value);
            } else if (name == "--to") {
                o.filter.to = parseDate(name, value);
            } else if (name == "--tube") {
                o.filter.tube = qs(value);
            } else if (name == "--sample") {
                o.filter.sample = qs(value);
            } else if (name == "--unit") {
                o.filter.unit = parseInt(name, value);
                if (o.filter.unit < 1 || o.filter.unit > 6)
                    throw BadArguments{"--unit needs a unit 1..6"};
            } else if (name == "--mode") {
                if (value != "sample" && value != "blank")
                    throw BadArguments{"--mode needs sample or blank"};
                o.filter.mode = qs(value);
            } else if (name == "--format") {
                const auto format = exportFormatFromName(qs(value));
                if (!format)
                    throw BadArguments{"--format needs csv or json"};
                o.format = *format;
            } else if (name == "--encoding") {
                const auto encoding = exportEncodingFromName(qs(value));
                if (!encoding)
                    throw BadArguments{"--encoding needs utf-8, utf-8-bom or gbk"};
                o.encoding = *encoding;
            } else if (name == "-o") {
                o.output = QString::fromLocal8Bit(value.data(), qsizetype(value.size()));
            } else {
                throw BadArguments{"unknown option " + std::string(name)};
            }
        }
        if (o.filter.from && o.filter.to && *o.filter.from > *o.filter.to)
            throw BadArguments{"--from lies after --to"};
    } else {
        throw BadArguments{"unknown command " + o.command.toStdString()};
    }
    return o;
}

int exportRuns(ResultsStore& store, const Options& o) {
    const RunExporter exporter(o.format, o.encoding);
    QSaveFile file(o.output);
    QFile out;
    QIODevice* device = nullptr;
    if (o.output.isEmpty()) {
        if (!out.open(stdout, QIODevice::WriteOnly))
            return kUnusable;
        device = &out;
    } else {
        if (!file.open(QIODevice::WriteOnly)) {
            say(QStringLiteral("zelv-results: cannot write %1: %2").arg(o.output, file.errorString()));
            return kUnusable;
        }
        device = &file;
    }
    bool written = device->write(exporter.begin()) >= 0;
    QString error;
    const bool read = store.select(o.filter, [&](const RunRecord& run) {
        written = written && device->write(exporter.line(run)) >= 0;
        return written;
    }, &error);
    if (!read) {
        say(QStringLiteral("zelv-results: cannot read the store: %1").arg(error));
        return kUnusable;
    }
    if (!written || (!o.output.isEmpty() && !file.commit())) {
        say(QStringLiteral("zelv-results: the export could not be written whole%1")
                .arg(o.output.isEmpty() ? QString() : QStringLiteral(" to ") + o.output));
        return kUnusable;
    }
    return 0;
}

int verifyChain(ResultsStore& store) {
    QString error;
    const ResultsStore::Verdict verdict = store.verify(&error);
    if (!error.isEmpty()) {
        say(QStringLiteral("zelv-results: cannot read the store: %1").arg(error));
        return kUnusable;
    }
    if (!verdict.whole) {
        std::printf("broken at row %lld (run %s): %s\n", static_cast<long long>(verdict.brokenRow),
                    qPrintable(verdict.brokenRunId), qPrintable(verdict.problem));
        return kBroken;
    }
    std::printf("whole: %lld rows, head %s\n", static_cast<long long>(verdict.rows),
                qPrintable(verdict.head));
    return 0;
}

int importFiles(ResultsStore& store, const Options& o) {
    int status = 0;
    for (const QString& path : o.files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("zelv-results: cannot read %1: %2").arg(path, file.errorString()));
            status = kUnusable;
            continue;
        }
        ImportedReport report = importReport(file.readAll(), path);
        int added = 0;
        int there = 0;
        for (RunRecord& run : report.runs) {
            QString error;
            switch (store.append(run, &error)) {
            case ResultsStore::Append::Added:
                ++added;
                break;
            case ResultsStore::Append::AlreadyThere:
                ++there;
                break;
            case ResultsStore::Append::Failed:
                say(QStringLiteral("zelv-results: %1: the store refused a run: %2").arg(path, error));
                return kUnusable;
            }
        }
        for (const QString& skipped : report.skipped)
            say(QStringLiteral("zelv-results: %1: skipped the block at %2").arg(path, skipped));
        std::printf("%s: %d added, %d already there, %lld skipped\n", qPrintable(path), added, there,
                    static_cast<long long>(report.skipped.size()));
    }
    return status;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const BadArguments& bad) {
        std::fprintf(stderr, "zelv-results: %s\n%s", bad.message.c_str(), kUsage);
        return 2;
    }
    if (options.db.isEmpty()) {
        StationSettings settings;
        options.db = storeUrlFromEnvironment(
            settings.profileValue(QStringLiteral("Results/Database")).toString());
    }
    QString error;
    const std::optional<StoreLocation> location = StoreLocation::parse(options.db, &error);
    if (!location) {
        say(QStringLiteral("zelv-results: %1").arg(error));
        return 2;
    }
    if (options.command != QLatin1String("import") && !location->postgres &&
        !QFile::exists(location->path)) {
        say(QStringLiteral("zelv-results: there is no results store %1").arg(location->path));
        return kUnusable;
    }
    ResultsStore store;
    if (!store.open(*location, &error)) {
        say(QStringLiteral("zelv-results: cannot open the results store %1: %2")
                .arg(location->text, error));
        return kUnusable;
    }
    if (options.command == QLatin1String("export"))
        return exportRuns(store, options);
    if (options.command == QLatin1String("verify"))
        return verifyChain(store);
    return importFiles(store, options);
}
