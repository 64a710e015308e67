// zelv-results: the results store from a terminal.
//
//   zelv-results [--db URL] export [filters] [--format csv|json]
//                [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]
//   zelv-results [--db URL] verify [--expect HASH] [--trust FINGERPRINT]
//   zelv-results [--db URL] import FILE...
//   zelv-results [--db URL] chart --kind blank|result|spread [filters]
//                [--sample S|--prefix P] [--baseline-from D --baseline-to D]
//                -o FILE.png|.pdf|.svg
//   zelv-results [--db URL] report [filters] -o FILE.pdf
//   zelv-results [--db URL] [--user NAME [--password-fd N]] user add NAME
//                --role ROLE[,ROLE...] --full-name TEXT [--new-password-fd M]
//   zelv-results ... user list | disable NAME | enable NAME
//                | passwd NAME [--new-password-fd M]
//   zelv-results [--db URL] --user NAME [--password-fd N] sign
//                --meaning reviewed|approved|rejected [--reason TEXT] RUN_ID...
//   zelv-results [--db URL] audit [--from D] [--to D] [--user NAME] [--format csv|json]
//   zelv-results [--db URL] setup-roles [--owner NAME] [--station NAME]
//                [--reviewer NAME] [--apply]
//   zelv-results [--db URL] station list
//   zelv-results [--db URL] --user NAME [--password-fd N] station trust HOST PORT FINGERPRINT
//   zelv-results station key [PORT]
//
// Exit status: 0 done; 1 the chain is broken (verify); 2 bad arguments;
// 3 the store or a file could not be used; 4 the sign-in was refused or the
// account may not do this.
//
// Who acts is given by --user; the password is typed at the terminal without
// echo, or read as one line from the descriptor --password-fd names (a new
// password likewise from --new-password-fd; the same descriptor may carry
// both, the sign-in's line first). Never from an argument.
//
// chart and report draw with the results window's own code (src/reports), so
// this tool links Qt Widgets and QCustomPlot. export, verify and import still
// run on a QCoreApplication alone, and chart and report need no display
// either: without DISPLAY or WAYLAND_DISPLAY (and no QT_QPA_PLATFORM of the
// user's) they draw on the offscreen platform.
#include "CommandLine.h"
#include "TerminalSignIn.h"
#include "core/accounts/Accounts.h"
#include "core/accounts/PasswordHash.h"
#include "core/accounts/SigningKey.h"
#include "core/platform/Console.h"
#include "core/results/LimsDrop.h"
#include "core/results/Outbox.h"
#include "core/results/OutputFile.h"
#include "core/results/ReportImport.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/results/RunExport.h"
#include "core/results/StationKeys.h"
#include "core/results/StoreRoles.h"
#include "core/results/WitnessNote.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "core/unit/Report.h"
#include "reports/ChartData.h"
#include "reports/ChartView.h"
#include "reports/RunReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {
// Charts are saved as SVG where the build has Qt SVG (not the Windows build).
constexpr bool kChartsInSvg = ZELV_CHARTS_SVG;
// Kept as a plain literal marked for translation, because it is initialised before a translator
// exists; main looks it up in the same "zelv-results" context. It also states defaults, ranges and
// exit statuses that the code below keeps by itself, so a change there needs the same change here
// and in the translations.
const char kUsage[] = QT_TRANSLATE_NOOP(
    "zelv-results",
    "usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]\n"
    "                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]\n"
    "                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]\n"
    "       zelv-results [--db URL] verify [--expect HASH] [--trust FINGERPRINT]\n"
    "       zelv-results [--db URL] import FILE...\n"
    "       zelv-results [--db URL] chart --kind blank|result|spread [filters]\n"
    "                    [--sample S|--prefix P] [--baseline-from YYYY-MM-DD]\n"
    "                    [--baseline-to YYYY-MM-DD] -o FILE.png|.pdf|.svg\n"
    "       zelv-results [--db URL] report [filters] -o FILE.pdf\n"
    "       zelv-results [--db URL] [--user NAME [--password-fd N]] user add NAME\n"
    "                    --role operator[,reviewer][,admin] --full-name TEXT\n"
    "                    [--new-password-fd M]\n"
    "       zelv-results [--user NAME [--password-fd N]] user list\n"
    "       zelv-results [--user NAME [--password-fd N]] user disable|enable NAME\n"
    "       zelv-results [--user NAME [--password-fd N]] user passwd NAME\n"
    "                    [--new-password-fd M]\n"
    "       zelv-results [--db URL] --user NAME [--password-fd N] sign\n"
    "                    --meaning reviewed|approved|rejected [--reason TEXT] RUN_ID...\n"
    "       zelv-results [--db URL] audit [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                    [--user NAME] [--format csv|json]\n"
    "       zelv-results [--db URL] setup-roles [--owner NAME] [--station NAME]\n"
    "                    [--reviewer NAME] [--apply]\n"
    "       zelv-results [--db URL] station list\n"
    "       zelv-results [--db URL] --user NAME [--password-fd N] station trust HOST PORT\n"
    "                    FINGERPRINT\n"
    "       zelv-results station key [PORT]\n"
    "  filters: --from, --to, --tube, --sample, --unit, --mode as for export\n"
    "  verify: checks every row's hash and the chain; also that the chain still holds\n"
    "        the newest row this folder's programs saw in the store (the witness in\n"
    "        ./zelv-results-outbox.sqlite) and, with --expect, a hash noted down earlier;\n"
    "        every signature and account change against its signer's key, and the\n"
    "        accounts against their events; with --trust, the store's trust root (the\n"
    "        first admin's key fingerprint, printed when that account was made)\n"
    "  chart --kind result: one product's result by --sample or --prefix, with limits\n"
    "        from the baseline period (default: its first 20 results)\n"
    "  --db  the results store: postgresql://user@host:5432/db?sslmode=require, or an\n"
    "        SQLite file; default ZELV_RESULTS_DB, else the profile's Results/Database,\n"
    "        else ./zelv-results.sqlite. Passwords come from PGPASSWORD or ~/.pgpass.\n"
    "  --user  who acts, once the store has accounts; the password is typed without\n"
    "        echo, or is the first line read from file descriptor --password-fd N\n"
    "  user add: the store's first account must be an admin and needs no --user;\n"
    "        after that an admin adds accounts. The new password is typed twice, or\n"
    "        is a line from --new-password-fd M. passwd: an admin, or the user\n"
    "        themselves\n"
    "  sign: signs runs of other people with a meaning (a rejection needs --reason,\n"
    "        and so does a review or approval of a run that failed a check; at most\n"
    "        2000 characters); the password is asked for again. A run that a later\n"
    "        run corrects is not approved. export gives each run's review_state,\n"
    "        approved_by and approved_at once the store has accounts\n"
    "  audit: the signatures, account changes, setting changes and refused sign-ins,\n"
    "        signatures and actions of the history; --user here names whose events\n"
    "        to list\n"
    "  setup-roles: prints the SQL of a PostgreSQL store's roles (default zelv_owner,\n"
    "        zelv_station, zelv_reviewer); --apply runs it on --db as a superuser and\n"
    "        has the owner make or migrate the schema\n"
    "  station: each station (host and port) signs its runs with a key of its own;\n"
    "        key prints this computer's key for PORT (default: the profile's port),\n"
    "        list the keys the runs carry, trust registers one (an admin, once per\n"
    "        station, after comparing the fingerprint with the station's)\n"
    "exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file\n"
    "could not be used, 4 the sign-in was refused or the account may not do this\n");

// These statuses are what scripts see, and the help text lists them, so their numbers have to stay
// as they are. 1 is kept for a history that does not hold, apart from 3 for a store that could not
// be read.
constexpr int kBroken = 1;
constexpr int kBadArguments = 2;
constexpr int kUnusable = 3;
// Taken from the shared sign-in code, so that a refused sign-in gives the same status wherever
// that constant is used.
constexpr int kRefused = kSignInRefusedStatus;

// What a command did, on standard output.
void show(const QString& text) {
    // No line end is added here, unlike in say, so the texts passed in carry their own.
    std::fputs(consoleBytes(text).constData(), stdout);
}

// Messages go to standard error, so that they do not mix with exported rows when standard output
// is sent to a file or a pipe.
void say(const QString& text) {
    std::fputs(consoleBytes(text).constData(), stderr);
    std::fputc('\n', stderr);
}

// The length is passed along because a string_view need not end in a null character; an option's
// value may be a piece of a longer argument.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Reads one date argument or throws BadArguments, with the option's name in the message.
// "2024-02-30" is refused because there is no such day.
QDate parseDate(std::string_view name, std::string_view text) {
    const QDate date = QDate::fromString(qs(text), Qt::ISODate);
    // Qt's ISO reading looks at the first ten characters and can accept more text after them, such
    // as "2024-03-05T10:00". The length test holds the argument to the date alone.
    if (!date.isValid() || text.size() != 10)
        throw BadArguments{
            QCoreApplication::translate("zelv-results", "%1 needs a date YYYY-MM-DD, not \"%2\"")
                .arg(qs(name), qs(text))};
    return date;
}

// One structure serves the whole command line: parse fills the fields of the command it finds and
// leaves the others at their initial values. An empty optional, an empty string or a descriptor of
// -1 means not given. The commands rely on what parse has checked and do not check it again.
struct Options {
    QString db;
    QString command;
    RunFilter filter;
    ExportFormat format = ExportFormat::Csv;
    ExportEncoding encoding = ExportEncoding::Utf8;
    // Empty or "-" means standard output for export. chart and report are refused by parse without
    // a name here.
    QString output;
    QStringList files;
    QStringList expected; // verify --expect
    QString trust;        // verify --trust, as keyFingerprint() prints it
    // Set for a chart by the time parse returns, which is why drawChart dereferences it without a
    // test.
    std::optional<ChartKind> kind;
    // Its sample is not read from an option directly: parse copies it from filter.sample once the
    // options are read.
    ResultChartOptions result;
    QString user;                   // --user: who acts
    int passwordFd = -1;            // --password-fd
    QString userCommand;            // user add|list|disable|enable|passwd
    QString accountName;            // the account it is about
    QString fullName;               // user add --full-name
    std::optional<Roles> roles;     // user add --role
    int newPasswordFd = -1;         // --new-password-fd
    std::optional<Meaning> meaning; // sign --meaning
    QString reason;                 // sign --reason
    QStringList runIds;             // sign's runs
    EventFilter events;             // audit's filters
    StoreRoleNames roleNames;       // setup-roles
    bool applyRoles = false;        // setup-roles --apply
    QString stationCommand;         // station list|trust|key
    QStringList stationArguments;   // station trust HOST PORT FINGERPRINT, station key [PORT]
};

// The chart and report commands draw; the others work on the core alone.
bool draws(const QString& command) {
    // parse uses this to demand an output file, and main to decide between QApplication and
    // QCoreApplication. A new command that draws has to be named here, or it would run without the
    // widget support it needs.
    return command == QLatin1String("chart") || command == QLatin1String("report");
}

// Reads in two stages: options before the command say which store and who acts, and those after it
// belong to the command. So "--user ann audit --user bob" signs ann in and lists bob's events. A
// combination that does not fit throws BadArguments before a store is opened or a password asked
// for, and the commands may then dereference the kind, meaning and roles they need.
Options parse(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The first argument that does not begin with a dash is the command; i stays on it for the
        // code below.
        if (!arg.starts_with("-"))
            break;
        const auto [name, value] = optionValue(argc, argv, i, {"--db", "--user", "--password-fd"});
        if (name == "--db") {
            o.db = qs(value);
        } else if (name == "--user") {
            o.user = argumentText(value);
            if (o.user.isEmpty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "--user needs a user name")};
        } else if (name == "--password-fd") {
            o.passwordFd = parseInt(name, value);
            // A negative number would read as "no descriptor", the meaning of -1, and the password
            // would be asked for at the terminal, so it is refused here.
            if (o.passwordFd < 0)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "--password-fd needs a file descriptor number")};
        } else {
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "unknown option %1").arg(qs(name))};
        }
    }
    // Tested after the loop, so the two options may come in either order.
    if (o.passwordFd >= 0 && o.user.isEmpty())
        throw BadArguments{
            QCoreApplication::translate("zelv-results", "--password-fd belongs to --user")};
    if (i >= argc)
        throw BadArguments{QCoreApplication::translate("zelv-results", "no command given")};
    // From here on i points past the command, and each branch goes on reading from there.
    o.command = qs(argv[i++]);
    if (o.command == QLatin1String("user")) {
        if (i >= argc)
            throw BadArguments{QCoreApplication::translate(
                "zelv-results", "user needs add, list, disable, enable or passwd")};
        o.userCommand = qs(argv[i++]);
        static const QStringList commands = {QStringLiteral("add"), QStringLiteral("list"),
                                             QStringLiteral("disable"), QStringLiteral("enable"),
                                             QStringLiteral("passwd")};
        if (!commands.contains(o.userCommand))
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "unknown command user %1")
                    .arg(o.userCommand)};
        const bool adding = o.userCommand == QLatin1String("add");
        // Whether this subcommand sets a password, and so may take --new-password-fd: true for add
        // and passwd.
        const bool newPassword = adding || o.userCommand == QLatin1String("passwd");
        for (; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (!arg.starts_with("-")) {
                // One account name is taken, before, between or after the options. A second one is
                // refused, and so is a name given to list.
                if (!o.accountName.isEmpty() || o.userCommand == QLatin1String("list"))
                    throw BadArguments{
                        QCoreApplication::translate("zelv-results", "unexpected argument %1")
                            .arg(qs(arg))};
                o.accountName = argumentText(arg);
                continue;
            }
            const auto [name, value] =
                optionValue(argc, argv, i, {"--role", "--full-name", "--new-password-fd"});
            // The subcommand is part of each test, so an option known to user but not to this
            // subcommand drops through to the last branch: "user list --role admin" is refused
            // with "user list takes no --role".
            if (adding && name == "--role") {
                o.roles = rolesFromText(qs(value));
                // An empty optional means the text could not be read as roles. The same emptiness
                // after the loop means --role was not given at all, hence the second test there.
                if (!o.roles)
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--role needs operator, reviewer or admin, separated "
                                        "by commas")};
            } else if (adding && name == "--full-name") {
                o.fullName = argumentText(value);
            } else if (newPassword && name == "--new-password-fd") {
                o.newPasswordFd = parseInt(name, value);
                if (o.newPasswordFd < 0)
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--new-password-fd needs a file descriptor number")};
            } else {
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "user %1 takes no %2")
                        .arg(o.userCommand, qs(name))};
            }
        }
        // The demands are tested after the loop because the name and the options may come in any
        // order.
        if (o.userCommand != QLatin1String("list") && o.accountName.isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "user %1 needs a user name")
                    .arg(o.userCommand)};
        if (adding && !o.roles)
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "user add needs --role")};
        // An empty value, as in --full-name "", counts as not given.
        if (adding && o.fullName.isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "user add needs --full-name")};
    } else if (o.command == QLatin1String("sign")) {
        for (; i < argc; ++i) {
            const std::string_view arg = argv[i];
            if (!arg.starts_with("-")) {
                // Bare arguments are collected as run ids in the order given and may stand among
                // the options.
                o.runIds << argumentText(arg);
                continue;
            }
            const auto [name, value] = optionValue(argc, argv, i, {"--meaning", "--reason"});
            if (name == "--meaning") {
                o.meaning = meaningFromName(qs(value));
                if (!o.meaning)
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--meaning needs reviewed, approved or rejected")};
            } else if (name == "--reason") {
                o.reason = argumentText(value);
            } else {
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "sign takes no %1").arg(qs(name))};
            }
        }
        // This is the --user in front of the command; within sign's own options there is none.
        if (o.user.isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "sign needs --user: who signs")};
        if (!o.meaning)
            throw BadArguments{QCoreApplication::translate(
                "zelv-results", "sign needs --meaning reviewed, approved or rejected")};
        if (o.runIds.isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "sign needs at least one run id")};
        // A reason of blanks alone counts as none. Testing it here refuses the command before a
        // password is typed.
        if (*o.meaning == Meaning::Rejected && o.reason.trimmed().isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "a rejection needs --reason")};
    } else if (o.command == QLatin1String("audit")) {
        for (; i < argc; ++i) {
            const auto [name, value] =
                optionValue(argc, argv, i, {"--from", "--to", "--user", "--format"});
            if (name == "--from") {
                o.events.from = parseDate(name, value);
            } else if (name == "--to") {
                o.events.to = parseDate(name, value);
            } else if (name == "--user") {
                // This names whose events are listed and leaves o.user alone, so it causes no
                // sign-in, and writes() does not take the command for one that adds to the store.
                o.events.userName = argumentText(value);
            } else if (name == "--format") {
                const auto format = exportFormatFromName(qs(value));
                if (!format)
                    throw BadArguments{
                        QCoreApplication::translate("zelv-results", "--format needs csv or json")};
                o.format = *format;
            } else {
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "audit takes no %1").arg(qs(name))};
            }
        }
        // Equal dates pass, so that a single day can be asked for.
        if (o.events.from && o.events.to && *o.events.from > *o.events.to)
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "--from lies after --to")};
    } else if (o.command == QLatin1String("verify")) {
        // --expect may be given several times, and each hash is looked for. Of several --trust
        // options the last one counts.
        for (; i < argc; ++i) {
            const auto [name, value] = optionValue(argc, argv, i, {"--expect", "--trust"});
            if (name == "--trust") {
                // Brought to one written form here, because showSignedRecords compares it as plain
                // text with what keyFingerprint gives. An empty result means the text was no
                // fingerprint.
                o.trust = normalisedFingerprint(qs(value));
                if (o.trust.isEmpty())
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--trust needs a fingerprint of 32 hexadecimal digits")};
                continue;
            }
            if (name != "--expect")
                throw BadArguments{QCoreApplication::translate(
                                       "zelv-results",
                                       "verify takes only --expect HASH and --trust FINGERPRINT, "
                                       "not %1")
                                       .arg(qs(name))};
            // Blanks picked up in copying are dropped and capitals made small, because verifyChain
            // looks the hash up in the chain's hashes as exact text.
            const QString hash = qs(value).trimmed().toLower();
            // Static, so the pattern is compiled once and not again for every --expect. The
            // anchors refuse a longer text that merely contains 64 hexadecimal digits.
            static const QRegularExpression sha256(QStringLiteral("^[0-9a-f]{64}$"));
            if (!sha256.match(hash).hasMatch())
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "--expect needs a hash of 64 hexadecimal digits")};
            o.expected << hash;
        }
    } else if (o.command == QLatin1String("setup-roles")) {
        for (; i < argc; ++i) {
            const std::string_view arg = argv[i];
            // Handled before optionValue because this option takes no value.
            if (arg == "--apply") {
                o.applyRoles = true;
                continue;
            }
            const auto [name, value] =
                optionValue(argc, argv, i, {"--owner", "--station", "--reviewer"});
            // Picks the field the option fills, so that one check of the name serves the three
            // roles. A null pointer stands for an option setup-roles does not have.
            QString* role = name == "--owner"      ? &o.roleNames.owner
                            : name == "--station"  ? &o.roleNames.station
                            : name == "--reviewer" ? &o.roleNames.reviewer
                                                   : nullptr;
            if (!role)
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "setup-roles takes no %1")
                        .arg(qs(name))};
            *role = qs(value);
            // The names end up inside SQL statements, so each is checked as it is read. An empty
            // text from roleNameProblem means there is nothing against the name.
            if (const QString problem = roleNameProblem(*role); !problem.isEmpty())
                throw BadArguments{QStringLiteral("%1: %2").arg(qs(name), problem)};
        }
        const StoreRoleNames& n = o.roleNames;
        // Compared after the loop so that default names count too: "--station zelv_owner" alone
        // collides with the default owner and is refused. The three roles are given different
        // rights, which a shared name would merge.
        if (n.owner == n.station || n.owner == n.reviewer || n.station == n.reviewer)
            throw BadArguments{QCoreApplication::translate(
                "zelv-results", "--owner, --station and --reviewer need three different names")};
    } else if (o.command == QLatin1String("station")) {
        if (i >= argc)
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "station needs list, trust or key")};
        o.stationCommand = qs(argv[i++]);
        for (; i < argc; ++i)
            o.stationArguments << argumentText(argv[i]);
        // The arguments of station go by position; the count tells whether the subcommand has what
        // it needs, and lets trustStation and showStationKey index the list without a test.
        const qsizetype given = o.stationArguments.size();
        if (o.stationCommand == QLatin1String("list")) {
            if (given != 0)
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "station list takes no arguments")};
        } else if (o.stationCommand == QLatin1String("trust")) {
            // The count is tested first, so that the third argument is there to be read. The
            // fingerprint is kept as typed; trustStation brings it to its normal form again.
            if (given != 3 || normalisedFingerprint(o.stationArguments[2]).isEmpty())
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "station trust needs HOST PORT FINGERPRINT (32 hexadecimal "
                                    "digits)")};
            // Ensures that somebody has signed in by the time trustStation reports who registered
            // the key.
            if (o.user.isEmpty())
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "station trust needs --user: the admin who registers it")};
        } else if (o.stationCommand == QLatin1String("key")) {
            // None is allowed too: showStationKey then takes the port from the settings.
            if (given > 1)
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "station key takes one PORT")};
        } else {
            throw BadArguments{QCoreApplication::translate("zelv-results",
                                                           "unknown command station %1")
                                   .arg(o.stationCommand)};
        }
    } else if (o.command == QLatin1String("import")) {
        // Whatever follows import is taken as a file name, even when it begins with a dash, so the
        // store has to be named before the command.
        for (; i < argc; ++i)
            o.files << argumentText(argv[i]);
        if (o.files.isEmpty())
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "import needs at least one file")};
    } else if (o.command == QLatin1String("export") || draws(o.command)) {
        // export, chart and report share one loop because they share the filters. What belongs to
        // one of them is sorted out by the flags below and, for charts, after the loop.
        const bool exporting = o.command == QLatin1String("export");
        const bool charting = o.command == QLatin1String("chart");
        for (; i < argc; ++i) {
            const auto [name, value] = optionValue(
                argc, argv, i,
                {"--from", "--to", "--tube", "--sample", "--unit", "--mode", "--format",
                 "--encoding", "-o", "--kind", "--prefix", "--baseline-from", "--baseline-to"});
            const bool exportOnly = name == "--format" || name == "--encoding";
            const bool chartOnly = name == "--kind" || name == "--prefix" ||
                                   name == "--baseline-from" || name == "--baseline-to";
            // The list above holds the options of the three commands together, so one that does
            // not fit this command has to be refused here: "report --kind blank" gives "report
            // takes no --kind". Without this it would be accepted and ignored.
            if ((exportOnly && !exporting) || (chartOnly && !charting))
                throw BadArguments{QCoreApplication::translate("zelv-results", "%1 takes no %2")
                                       .arg(o.command, qs(name))};
            if (name == "--kind") {
                o.kind = chartKindFromName(qs(value));
                if (!o.kind)
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--kind needs blank, result or spread")};
            } else if (name == "--prefix") {
                o.result.prefix = qs(value);
                // An empty prefix would look the same as no prefix in the checks after the loop,
                // so it is refused while the option is still known.
                if (o.result.prefix.isEmpty())
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--prefix needs a sample number's beginning")};
            } else if (name == "--baseline-from") {
                o.result.baselineFrom = parseDate(name, value);
            } else if (name == "--baseline-to") {
                o.result.baselineTo = parseDate(name, value);
            } else if (name == "--from") {
                o.filter.from = parseDate(name, value);
            } else if (name == "--to") {
                o.filter.to = parseDate(name, value);
            } else if (name == "--tube") {
                o.filter.tube = qs(value);
            } else if (name == "--sample") {
                o.filter.sample = qs(value);
            } else if (name == "--unit") {
                o.filter.unit = parseInt(name, value);
                // A value outside 1..6 is refused here; it would otherwise go into the filter as
                // if it could match a unit.
                if (o.filter.unit < 1 || o.filter.unit > 6)
                    throw BadArguments{
                        QCoreApplication::translate("zelv-results", "--unit needs a unit 1..6")};
            } else if (name == "--mode") {
                // Compared as exact text, so "Sample" with a capital is refused.
                if (value != "sample" && value != "blank")
                    throw BadArguments{QCoreApplication::translate("zelv-results",
                                                                   "--mode needs sample or blank")};
                o.filter.mode = qs(value);
            } else if (name == "--format") {
                const auto format = exportFormatFromName(qs(value));
                if (!format)
                    throw BadArguments{
                        QCoreApplication::translate("zelv-results", "--format needs csv or json")};
                o.format = *format;
            } else if (name == "--encoding") {
                const auto encoding = exportEncodingFromName(qs(value));
                if (!encoding)
                    throw BadArguments{QCoreApplication::translate(
                        "zelv-results", "--encoding needs utf-8, utf-8-bom or gbk")};
                o.encoding = *encoding;
            } else if (name == "-o") {
                o.output = argumentText(value);
            } else {
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "unknown option %1").arg(qs(name))};
            }
        }
        // A reversed period would select nothing and look like an empty store, so it is refused.
        // The same date in both passes.
        if (o.filter.from && o.filter.to && *o.filter.from > *o.filter.to)
            throw BadArguments{
                QCoreApplication::translate("zelv-results", "--from lies after --to")};
        if (draws(o.command)) {
            // The suffix is what follows the last dot, in small letters: "week.12.PNG" gives
            // "png". It decides which file formats are accepted below.
            const QString suffix = QFileInfo(o.output).suffix().toLower();
            if (o.output.isEmpty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "%1 needs -o FILE").arg(o.command)};
            // SVG passes only in a build where kChartsInSvg is true; elsewhere it is refused here,
            // before the store is read, and the message leaves it out.
            if (charting && suffix != QLatin1String("png") && suffix != QLatin1String("pdf") &&
                (suffix != QLatin1String("svg") || !kChartsInSvg))
                throw BadArguments{
                    kChartsInSvg
                        ? QCoreApplication::translate("zelv-results",
                                                      "chart writes FILE.png, FILE.pdf or FILE.svg")
                        : QCoreApplication::translate("zelv-results",
                                                      "chart writes FILE.png or FILE.pdf")};
            if (!charting && suffix != QLatin1String("pdf"))
                throw BadArguments{
                    QCoreApplication::translate("zelv-results", "report writes FILE.pdf")};
        }
        // These checks need the whole set of options, since --kind may come after the ones that
        // depend on it.
        if (charting) {
            if (!o.kind)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "chart needs --kind blank, result or spread")};
            // The chart does its own matching by sample, and drawChart clears the filter's sample
            // for a result chart, so the number has to be carried over here.
            o.result.sample = o.filter.sample;
            if (!o.result.prefix.isEmpty() && !o.filter.sample.isEmpty())
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "give --sample or --prefix, not both")};
            // A result chart follows one product, so it needs something to tell that product's
            // runs by. The sample was copied just above, which is why o.result.sample can be
            // tested.
            if (*o.kind == ChartKind::Result && o.result.sample.isEmpty() &&
                o.result.prefix.isEmpty())
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "chart --kind result needs --sample or --prefix")};
            // The other kinds have no use for these options; refusing them keeps a user from
            // believing that a baseline was applied. --sample stays allowed there, as a plain
            // filter.
            if (*o.kind != ChartKind::Result &&
                (!o.result.prefix.isEmpty() || o.result.baselineFrom || o.result.baselineTo))
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "--prefix and the baseline belong to chart --kind result")};
            // An open end is allowed, and so is the same day at both ends.
            if (o.result.baselineFrom && o.result.baselineTo &&
                *o.result.baselineFrom > *o.result.baselineTo)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-results", "--baseline-from lies after --baseline-to")};
        }
    } else {
        throw BadArguments{
            QCoreApplication::translate("zelv-results", "unknown command %1").arg(o.command)};
    }
    return o;
}

// What became of the output when the export failed: a file is put in place
// whole or not at all; what went to standard output, a device or a pipe
// stays there.
QString leftBehind(const OutputFile& file, const QString& target, bool existed) {
    // Picks the words for one of three states: standard output may hold part of the rows, a target
    // written in place may too, and an ordinary file is as it was before. `existed` has to be
    // taken before the file is opened, as exportRuns does.
    if (target == QLatin1String("-"))
        return QCoreApplication::translate("zelv-results", "the output is incomplete");
    if (file.isInPlace())
        return QCoreApplication::translate("zelv-results", "what reached %1 is incomplete")
            .arg(target);
    return existed ? QCoreApplication::translate("zelv-results", "%1 is left as it was").arg(target)
                   : QCoreApplication::translate("zelv-results", "no file was made");
}

// Streams the selected runs through the exporter into the output and commits it at the end. The
// callback stops the reading early by returning false, both for a value the encoding cannot hold
// and for a failed write, so what happened is sorted out afterwards from the variables it sets.
// Returns 0 or kUnusable.
int exportRuns(ResultsStore& store, const Options& o) {
    // Runs are reviewed once the store has accounts: then each row says how.
    QString error;
    // A negative count reports a failure and is not a number of accounts. With 0 accounts the
    // exporter is told to leave the review out; from 1 on it is told to add it.
    const qint64 accounts = store.accountCount(&error);
    if (accounts < 0) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    const RunExporter exporter(o.format, o.encoding, accounts > 0);
    // One name for both ways of asking for standard output, so that the rest tests for "-" alone.
    const QString target = o.output.isEmpty() ? QStringLiteral("-") : o.output;
    const QString shown = target == QLatin1String("-")
                              ? QCoreApplication::translate("zelv-results", "standard output")
                              : target;
    // Noted before opening, because leftBehind has to tell a file that was there already from one
    // that was not.
    const bool existed = QFileInfo::exists(target);
    OutputFile file(target);
    if (!file.open()) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot write %1: %2")
                .arg(shown, file.errorString()));
        return kUnusable;
    }
    // A failure here is not returned at once: `written` stays false, the callback stops at the
    // first run, and the check after the loop reports it together with what was left behind.
    bool written = file.write(exporter.begin());
    qint64 row = 0;
    QString unencodable;
    RunRecord refused;
    // False means that the store could not be read. Stopping from the callback is not such a
    // failure; it is told by `unencodable` or `written`, and for that reason those are tested
    // after `read`.
    const bool read = store.selectWithReview(
        o.filter,
        [&](const RunRecord& run, const ReviewState& review) {
            // Counted before the line is made, so a run that cannot be encoded is reported under
            // its own number: the first one is row 1.
            ++row;
            const QByteArray line = exporter.line(run, review, &unencodable);
            // The exporter puts the name of the field it could not encode here. The run is copied,
            // since the message that names it is made after the reading has ended.
            if (!unencodable.isEmpty()) {
                refused = run;
                return false;
            }
            // Once a write has failed nothing more is sent to the file, and returning false ends
            // the reading.
            written = written && file.write(line);
            return written;
        },
        &error);
    if (!read) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: cannot read the store: %1; %2")
                .arg(error, leftBehind(file, target, existed)));
        return kUnusable;
    }
    if (!unencodable.isEmpty()) {
        // Rows count the runs exported from 1, the header row not counted.
        say(QCoreApplication::translate(
                "zelv-results", "zelv-results: GBK cannot hold the %1 of row %2 (run %3): \"%4\"; "
                                "%5; export with --encoding utf-8-bom instead")
                .arg(unencodable)
                .arg(row)
                .arg(refused.runId,
                     reviewFieldNames().contains(unencodable)
                         ? QStringLiteral("…")
                         : refused.value(unencodable).toString(),
                     leftBehind(file, target, existed)));
        return kUnusable;
    }
    // commit runs only when the writes so far succeeded, so an incomplete export does not replace
    // an existing file. Its own failure is reported the same way.
    if (!written || !file.commit()) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot write %1: %2; %3")
                .arg(shown, file.errorString(), leftBehind(file, target, existed)));
        return kUnusable;
    }
    return 0;
}

// The runs the filters select, in the order of recording.
bool selectRuns(ResultsStore& store, const RunFilter& filter, std::vector<RunRecord>& runs) {
    QString error;
    if (!store.select(
            filter,
            [&](const RunRecord& run) {
                // Copied, because the record is used after the reading has ended. Returning true
                // asks for the next run. After a failure the list may hold part of the runs; both
                // callers give up then and do not use it.
                runs.push_back(run);
                return true;
            },
            &error)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return false;
    }
    return true;
}

// The folder a drawing goes to must be there; nothing is made on the way.
bool outputFolderExists(const QString& output) {
    // The path is taken from the current folder when it is relative: "charts/week.png" needs a
    // folder "charts" there.
    const QFileInfo folder(QFileInfo(output).absolutePath());
    if (folder.isDir())
        return true;
    say(QCoreApplication::translate("zelv-results",
                                    "zelv-results: cannot write %1: there is no folder %2")
            .arg(output, folder.filePath()));
    return false;
}

// Checks the folder, reads the runs, turns them into chart data and saves the drawing. The folder
// comes first, so that a mistyped path is told before the store is read through.
int drawChart(ResultsStore& store, const Options& o) {
    if (!outputFolderExists(o.output))
        return kUnusable;
    // A copy, because the options are constant and a result chart needs the sample taken out of
    // the filter. The sample itself is still in o.result.
    RunFilter filter = o.filter;
    if (*o.kind == ChartKind::Result) // the prefix and the sample are matched by the chart
        filter.sample.clear();
    std::vector<RunRecord> runs;
    if (!selectRuns(store, filter, runs))
        return kUnusable;
    ChartData chart;
    // The kind is set, because parse refuses a chart without one. Limits are read for the spread
    // alone; the result chart has its baseline in o.result, and the blank chart takes the runs as
    // they are.
    switch (*o.kind) {
    case ChartKind::Blank:
        chart = ChartData::blank(runs);
        break;
    case ChartKind::Result:
        chart = ChartData::result(runs, o.result);
        break;
    case ChartKind::Spread: {
        QSettings profile(kProfileCompany, kProfileApplication);
        CheckLimits limits;
        limits.load(profile);
        chart = ChartData::spread(runs, limits);
        break;
    }
    }
    // A widget, though it is not shown: it needs the QApplication that main makes for commands
    // that draw.
    ChartView view;
    // The same size as is passed to saveTo below; the two have to be changed together.
    view.resize(1200, 700);
    view.setChart(chart);
    if (!view.saveTo(o.output, 1200, 700)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot write %1")
                .arg(o.output));
        return kUnusable;
    }
    // The number of points lets the user notice filters that selected less than expected.
    show(QCoreApplication::translate("zelv-results", "%1: %2 points\n")
             .arg(o.output, QString::number(chart.pointCount())));
    return 0;
}

// Like drawChart, checks the folder before reading. It then gathers the signatures of the selected
// runs and hands runs, signatures and header to RunReport, which writes the PDF.
int writeReport(ResultsStore& store, const Options& o) {
    if (!outputFolderExists(o.output))
        return kUnusable;
    std::vector<RunRecord> runs;
    if (!selectRuns(store, o.filter, runs))
        return kUnusable;
    // Taken now because the runs are moved into the report below, and the vector's size cannot be
    // relied on after that.
    const std::size_t count = runs.size();
    // Every signature of the runs reported, as the results window prints them.
    QSet<QString> ids;
    for (const RunRecord& run : runs)
        ids.insert(run.runId);
    std::vector<ChainEvent> signatures;
    EventFilter signed_;
    // Filters by kind of event alone, so signatures of other runs come too; the callback keeps
    // those whose run id is in `ids`. The set makes that test quick however many runs were
    // selected.
    signed_.actions = {ChainEvent::kSignature};
    QString error;
    if (!store.selectEvents(
            signed_,
            [&](const ChainEvent& event) {
                if (ids.contains(event.runId))
                    signatures.push_back(event);
                // Returned for signatures of other runs as well; false would end the reading
                // before the later ones were seen.
                return true;
            },
            &error)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    // From here on `runs` is no longer to be used; the report owns the records.
    RunReport report(std::move(runs));
    report.setSignatures(signatures);
    StationSettings settings;
    report.setHeader(settings.profileValue(RunReport::kHeaderKey).toString());
    if (!report.writePdf(o.output, &error)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot write %1: %2")
                .arg(o.output, error));
        return kUnusable;
    }
    show(QCoreApplication::translate("zelv-results", "%1: %2 runs\n")
             .arg(o.output, QString::number(count)));
    return 0;
}

// The newest point this folder's programs saw of the store, if they noted one.
std::optional<ChainPoint> witnessed(const ResultsStore& store) {
    // The outbox is looked for in the current folder, not beside the store, so the same verify
    // started from another folder may have no witness to compare with.
    const QString outbox = QDir::current().absoluteFilePath(kOutboxFile);
    // Without an outbox nothing has been noted here. That is no error, and verifyChain then skips
    // the comparison.
    if (!QFileInfo(outbox).isFile())
        return std::nullopt;
    QString error;
    Outbox box(outbox);
    // Asks by the store's key, so that a point noted for another store is not held against this
    // one.
    std::optional<ChainPoint> seen = box.witnessed(store.key(), &error);
    // A witness that cannot be read is reported but does not end the verify; the chain is still
    // checked by itself.
    if (!error.isEmpty())
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: cannot read the witness in %1: %2")
                .arg(outbox, error));
    return seen;
}

// Names every signature and account change that does not hold, and the
// accounts table's differences from the account events; says what it could
// not prove (rows older than signatures, a trust root not given). The
// verdict's status: 0, or kBroken.
int showSignedRecords(const ResultsStore::Verdict& verdict, const QString& trust) {
    int status = 0;
    // A finding belongs to a run, to another event or to an account, told apart in that order: a
    // run id names a run, a row above 0 without one names an event, and neither means the accounts
    // table differs. Each finding is printed, and a single one is enough for kBroken.
    for (const RecordFinding& finding : verdict.findings) {
        if (!finding.runId.isEmpty())
            show(QCoreApplication::translate("zelv-results", "NOT SIGNED: row %1 (run %2): %3\n")
                     .arg(QString::number(finding.row), finding.runId, finding.problem));
        else if (finding.row > 0)
            show(QCoreApplication::translate("zelv-results", "NOT SIGNED: row %1 (event %2): %3\n")
                     .arg(QString::number(finding.row), finding.eventId, finding.problem));
        else
            show(QCoreApplication::translate("zelv-results", "NOT AS SIGNED: account %1: %2\n")
                     .arg(finding.userName, finding.problem));
        status = kBroken;
    }
    // Older rows had no signature to check, so they are counted for the reader and leave the
    // status alone.
    if (verdict.olderUnsigned > 0)
        show(QCoreApplication::translate("zelv-results",
                                         "unsigned (older): %1 signatures and account changes "
                                         "recorded before the store moved to signed records\n")
                 .arg(verdict.olderUnsigned));
    if (verdict.signedChecked > 0)
        show(QCoreApplication::translate("zelv-results",
                                         "signed: %1 signatures and account changes checked\n")
                 .arg(verdict.signedChecked));
    // Four cases follow: a store with or without a trust root, and a fingerprint given or not. Two
    // of them set kBroken: a fingerprint given when there is no root, and one that differs from
    // the root. A root without a given fingerprint is shown as not checked and leaves the status
    // as it is.
    const QString root = keyFingerprint(verdict.trustRoot);
    if (root.isEmpty()) {
        // Told only when there are signatures or account changes to speak of; a store without
        // accounts is not told about a root it does not need yet.
        if (trust.isEmpty() && verdict.olderUnsigned + verdict.signedChecked > 0)
            show(QCoreApplication::translate("zelv-results",
                                             "no trust root yet: the first admin has not signed "
                                             "in since the store moved to signed records\n"));
        if (!trust.isEmpty()) {
            show(QCoreApplication::translate(
                     "zelv-results", "NOT WHOLE: the store has no trust root; expected %1\n")
                     .arg(trust));
            status = kBroken;
        }
    } else if (trust.isEmpty()) {
        show(QCoreApplication::translate("zelv-results",
                                         "trust root %1: not checked (give it with --trust)\n")
                 .arg(root));
    } else if (trust != root) {
        show(QCoreApplication::translate("zelv-results",
                                         "NOT WHOLE: the trust root is %1, not %2: the accounts "
                                         "were made anew\n")
                 .arg(root, trust));
        status = kBroken;
    } else {
        show(QCoreApplication::translate("zelv-results", "trust root %1: as given\n").arg(root));
    }
    return status;
}

// What the runs' station signatures proved, once the chain is whole.
void showStationSignatures(const ResultsStore::Verdict& verdict) {
    // Prints a line for each count above 0 and changes no status: runs signed by an unregistered
    // key, older runs and imported ones are told to the reader but do not make verify fail.
    const StationRunCounts& runs = verdict.runs;
    if (runs.registered > 0)
        show(QCoreApplication::translate("zelv-results",
                                         "station-signed: %1 runs, each signed by its station's "
                                         "registered key\n")
                 .arg(runs.registered));
    if (runs.unregistered > 0) {
        show(QCoreApplication::translate("zelv-results",
                                         "%1 runs signed by station keys no admin registered "
                                         "(zelv-results station trust):\n")
                 .arg(runs.unregistered));
        // The keys are listed under the count, so that an admin can see which ones to compare and
        // register.
        for (const QString& key : runs.unregisteredKeys)
            show(QStringLiteral("  %1\n").arg(key));
    }
    if (runs.older > 0)
        show(QCoreApplication::translate("zelv-results",
                                         "unsigned (older): %1 runs recorded before stations "
                                         "signed their runs\n")
                 .arg(runs.older));
    if (runs.imported > 0)
        show(QCoreApplication::translate("zelv-results",
                                         "imported: %1 runs read from report files; nothing but "
                                         "the report file vouches for them\n")
                 .arg(runs.imported));
}

// Runs the checks from the inside out: the signed records and the chain itself, then the point
// this folder noted, then the hashes given with --expect. After the chain has proved whole, a
// check that fails sets the status and the later ones still run, so one call shows what is wrong.
// Returns 0, kBroken or kUnusable.
int verifyChain(ResultsStore& store, const Options& o) {
    const std::optional<ChainPoint> seen = witnessed(store);
    // The noted hash joins the expected ones so that a single pass over the chain finds their
    // rows; verdict.found then maps each hash it met to its row.
    QStringList lookFor = o.expected;
    if (seen)
        lookFor << seen->hash;
    QString error;
    const ResultsStore::Verdict verdict = store.verify(&error, lookFor);
    // A store that cannot be read is no verdict on the chain, so it gives 3 and not 1.
    if (!error.isEmpty()) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    // What the signatures and the accounts say, as far as the chain is whole.
    int status = showSignedRecords(verdict, o.trust);
    // Returns before the witness and the expected hashes are looked at, since those comparisons
    // ask about a whole chain. The findings on signatures have been printed by now.
    if (!verdict.whole) {
        // The broken row holds either a run or another event. An empty run id tells which, and
        // picks both the wording and the id shown.
        show((verdict.brokenRunId.isEmpty()
                  ? QCoreApplication::translate("zelv-results", "broken at row %1 (event %2): %3\n")
                  : QCoreApplication::translate("zelv-results", "broken at row %1 (run %2): %3\n"))
                 .arg(QString::number(verdict.brokenRow),
                      verdict.brokenRunId.isEmpty() ? verdict.brokenEventId : verdict.brokenRunId,
                      verdict.problem));
        return kBroken;
    }
    // A history wiped or replaced whole verifies as a chain of its own: what
    // was seen of it before tells.
    if (seen) {
        WitnessCheck check;
        check.store = store.key();
        check.seen = *seen;
        check.rows = verdict.rows;
        // The genesis hash stands for a history without rows, so no row carries it and its
        // position is 0. Otherwise it is the row found, or -1 when the chain lacks the hash: a
        // point noted at row 120 gives 120 while that row is there.
        check.position = seen->hash == kGenesisHash ? 0 : verdict.found.value(seen->hash, -1);
        if (!check.holds()) {
            show(QCoreApplication::translate("zelv-results", "NOT WHOLE: %1\n")
                     .arg(check.problem()));
            status = kBroken;
        }
    }
    for (const QString& hash : o.expected) {
        // A hash that is not in the chain does not end the loop, so each expected one gets its own
        // line.
        if (!verdict.found.contains(hash)) {
            show(
                QCoreApplication::translate(
                    "zelv-results", "NOT WHOLE: the chain holds no row with the expected hash %1\n")
                    .arg(hash));
            status = kBroken;
        } else {
            show(QCoreApplication::translate("zelv-results", "expected hash %1: row %2\n")
                     .arg(hash, QString::number(verdict.found.value(hash))));
        }
    }
    // Printed only when nothing above failed, so this line can be taken as the verdict. The head
    // is the hash to note down for a later verify --expect.
    if (status == 0)
        show(QCoreApplication::translate("zelv-results", "whole: %1 rows, head %2\n")
                 .arg(verdict.rows)
                 .arg(verdict.head));
    showStationSignatures(verdict);
    return status;
}

// Imports one file in batches of kImportBatch blocks, each one transaction.
// A run the station recorded itself is already there, like one imported
// before. When the store fails, `storeFailed` is set and the blocks from the
// failed batch's first on are not added.
constexpr int kImportBatch = 1000;

// The blocks of a batch are counted as pending and join the totals once their commit has
// succeeded. Blocks that cannot be read as runs are skipped and do not fail the import; a failing
// store ends it through `refused`.
int importFile(ResultsStore& store, const QString& path, bool& storeFailed) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read %1: %2")
                .arg(path, file.errorString()));
        return kUnusable;
    }
    ReportImport report(file, path);
    int added = 0;
    int there = 0;
    int skipped = 0;
    // Counts the blocks handled since the last commit, including runs that were already there;
    // skipped blocks do not count.
    int batched = 0;
    int batchLine = 0; // the first block of the batch
    QString error;
    // `line` 0: the batch's commit failed.
    const auto refused = [&](int line) {
        // `error` is captured by reference, so the text shown is the one the failing call has just
        // written. A block is told by its line, which is above 0, and that leaves 0 free to mean
        // the commit.
        const QString what =
            line > 0 ? QCoreApplication::translate("zelv-results", "refused the block at line %1")
                           .arg(line)
                     : QCoreApplication::translate("zelv-results", "could not commit");
        say(QCoreApplication::translate(
                "zelv-results",
                "zelv-results: %1: the store %2: %3; the blocks from line %4 on were "
                "not added")
                .arg(path, what, error, QString::number(batchLine)));
        storeFailed = true;
        return kUnusable;
    };
    int pendingAdded = 0;
    int pendingThere = 0;
    // Blocks are taken one at a time, so a long file's runs need not be held together in memory.
    // An empty result ends the loop both at the end of the file and on a read error, which is why
    // readError is asked afterwards.
    while (std::optional<ImportedBlock> block = report.next()) {
        if (!block->run) {
            say(QCoreApplication::translate("zelv-results",
                                            "zelv-results: %1: skipped the block at line %2: %3")
                    .arg(path, QString::number(block->line), block->problem));
            ++skipped;
            continue;
        }
        // A batch is opened at the first usable block, not before the loop, so a file without one
        // starts no transaction. After a commit inBatch is false again, and the next usable block
        // opens the next batch.
        if (!store.inBatch()) {
            // Set before beginBatch, because `refused` prints it as the first line not added.
            batchLine = block->line;
            if (!store.beginBatch(&error))
                return refused(block->line);
        }
        // Three answers: true for a run the station recorded itself, false for one it did not, and
        // empty when the store could not tell, which is treated as a failure and not as "no".
        const std::optional<bool> recorded = store.hasRecordedRun(*block->run, &error);
        if (!recorded)
            return refused(block->line);
        // A run the station recorded is not appended again. For the others append decides, and it
        // too can answer AlreadyThere, as for a file imported twice.
        switch (*recorded ? ResultsStore::Append::AlreadyThere
                          : store.append(*block->run, &error)) {
        case ResultsStore::Append::Added:
            ++pendingAdded;
            break;
        case ResultsStore::Append::AlreadyThere:
            ++pendingThere;
            break;
        case ResultsStore::Append::Failed:
        case ResultsStore::Append::Refused: // only events are refused
            return refused(block->line);
        }
        // With 2500 usable blocks this commits after the 1000th and the 2000th; the last 500 are
        // committed after the loop.
        if (++batched == kImportBatch) {
            if (!store.commitBatch(&error))
                return refused(0);
            // Adds the batch's count to the total and sets it back to 0 in one step, so that a
            // block is not counted twice.
            added += std::exchange(pendingAdded, 0);
            there += std::exchange(pendingThere, 0);
            batched = 0;
        }
    }
    // Commits the last, partly filled batch. When the usable blocks came out at an exact multiple
    // of kImportBatch, or there were none, no batch is open and nothing is done.
    if (store.inBatch() && !store.commitBatch(&error))
        return refused(0);
    added += pendingAdded;
    there += pendingThere;
    // Judged only when the file was read without an error; a file that broke off early may not
    // have shown yet that it is a report.
    if (report.readError().isEmpty() && !report.isReport()) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: %1 is not a report file: %2")
                .arg(path, report.notReportText()));
        return kUnusable;
    }
    // Shown before a read error is reported, because the blocks read up to that point have been
    // committed and the user should know their number.
    show(QCoreApplication::translate("zelv-results", "%1: %2 added, %3 already there, %4 skipped\n")
             .arg(path, QString::number(added), QString::number(there), QString::number(skipped)));
    if (!report.readError().isEmpty()) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: cannot read %1 to its end: %2")
                .arg(path, report.readError()));
        return kUnusable;
    }
    return 0;
}

std::optional<QByteArray> readPassword(int fd, const QString& prompt) {
    // Puts the tool's name to the shared reader. A descriptor of 0 or more is read from; -1 means
    // the password is typed at the terminal.
    return readToolPassword("zelv-results", fd, prompt);
}

// A new password: from the descriptor, or typed twice alike.
std::optional<QByteArray> readNewPassword(const Options& o) {
    const QString prompt =
        QCoreApplication::translate("zelv-results", "New password for %1: ").arg(o.accountName);
    std::optional<QByteArray> password = readPassword(o.newPasswordFd, prompt);
    // A password from a descriptor is taken as it is: nobody mistypes it, and a second line might
    // belong to something else. Typed ones go on to the second prompt.
    if (!password || o.newPasswordFd >= 0)
        return password;
    std::optional<QByteArray> again =
        readPassword(-1, QCoreApplication::translate("zelv-results", "Type it again: "));
    if (!again)
        return std::nullopt;
    // Compared before `again` is handed to forgetPassword. When the two differ, the first one is
    // forgotten here as well; when they agree, forgetting it is up to the caller.
    const bool same = *again == *password;
    forgetPassword(*again);
    if (!same) {
        forgetPassword(*password);
        say(QCoreApplication::translate(
            "zelv-results", "zelv-results: the two passwords differ; nothing was changed"));
        return std::nullopt;
    }
    return password;
}

// Turns the outcome of an account operation into this tool's exit status and prints the message
// unless it was Done. `what` introduces a refusal and is not used for the other outcomes.
int exitStatus(const Accounts::Result& result, const QString& what) {
    switch (result.outcome) {
    case Accounts::Outcome::Done:
        return 0;
    case Accounts::Outcome::Refused:
        say(QCoreApplication::translate("zelv-results", "zelv-results: %1: %2")
                .arg(what, result.message));
        return kRefused;
    case Accounts::Outcome::BadInput:
        say(QCoreApplication::translate("zelv-results", "zelv-results: %1").arg(result.message));
        return kBadArguments;
    case Accounts::Outcome::Failed:
        // Leaves the switch for the common ending: the store failed, so the status is kUnusable.
        break;
    }
    say(QCoreApplication::translate("zelv-results", "zelv-results: %1").arg(result.message));
    return kUnusable;
}

QString accountState(const Account& account) {
    // Disabled comes before locked, because a disabled account stays unusable after its lock has
    // run out. These words are not translated, so the listing reads the same in each language.
    if (account.disabled)
        return QStringLiteral("disabled");
    // A lock whose time has passed counts as none. The state is worked out at the moment of
    // listing, not read from the account.
    if (account.lockedUntil.isValid() && QDateTime::currentDateTimeUtc() < account.lockedUntil)
        return QStringLiteral("locked until ") +
               account.lockedUntil.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    return QStringLiteral("enabled");
}

// Handles user list, disable, enable, add and passwd. `by` is empty when no --user was given;
// whether that is enough is decided by Accounts, except that add and passwd are also checked here
// before a new password is asked for.
int manageAccounts(ResultsStore& store, Accounts& accounts, const std::optional<Account>& by,
                   const Options& o) {
    const QString& command = o.userCommand;
    const QString& name = o.accountName;
    if (command == QLatin1String("list")) {
        std::vector<Account> list;
        const Accounts::Result listed = accounts.list(by, list);
        if (!listed.ok())
            return exitStatus(listed, QCoreApplication::translate("zelv-results", "not permitted"));
        // One line per account with tabs between the fields. The full name comes last, so that its
        // spaces do not disturb the fields before it.
        for (const Account& account : list)
            std::fputs(consoleBytes(QStringLiteral("%1\t%2\t%3\t%4\n")
                                        .arg(account.userName, rolesText(account.roles),
                                             accountState(account), account.fullName))
                           .constData(),
                       stdout);
        return 0;
    }
    if (command == QLatin1String("disable") || command == QLatin1String("enable")) {
        const bool disable = command == QLatin1String("disable");
        const int status = exitStatus(accounts.setDisabled(by, name, disable),
                                      QCoreApplication::translate("zelv-results", "not permitted"));
        if (status == 0)
            show((disable ? QCoreApplication::translate("zelv-results", "account %1 disabled\n")
                          : QCoreApplication::translate("zelv-results", "account %1 enabled\n"))
                     .arg(name));
        return status;
    }
    // The permission is settled before a new password is asked for.
    const bool adding = command == QLatin1String("add");
    QString error;
    // An empty answer means the accounts could not be read. It must not pass for "no accounts",
    // which would skip the permission check below.
    const std::optional<bool> used = accounts.inUse(&error);
    if (!used) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: cannot read the accounts: %1")
                .arg(error));
        return kUnusable;
    }
    // People may change their own password without the right to manage accounts: "--user ann user
    // passwd ann" is own, and "--user ann user passwd bob" is not. Adding an account is not own,
    // whatever the name.
    const bool own = !adding && by && by->userName == name;
    // While the store has no accounts there is nobody to hold the right, so the check is left out
    // and the first account can be made.
    if (*used && !own) {
        const Accounts::Result allowed = accounts.permit(by, Action::ManageAccounts);
        if (!allowed.ok())
            return exitStatus(allowed,
                              QCoreApplication::translate("zelv-results", "not permitted"));
    }
    std::optional<QByteArray> password = readNewPassword(o);
    if (!password)
        return kBadArguments;
    // The roles can be dereferenced because parse refuses user add without --role.
    const Accounts::Result result = adding ? accounts.add(by, name, o.fullName, *o.roles, *password)
                                           : accounts.changePassword(by, name, *password);
    // Forgotten as soon as it has been used, before the result is looked at, so that a refusal
    // does not keep it longer.
    forgetPassword(*password);
    const int status =
        exitStatus(result, QCoreApplication::translate("zelv-results", "not permitted"));
    if (status == 0)
        show(adding ? QCoreApplication::translate("zelv-results", "account %1 added (%2)\n")
                          .arg(name, rolesText(*o.roles))
                    : QCoreApplication::translate("zelv-results", "password of %1 changed\n")
                          .arg(name));
    // `used` was read before the account was added, so it still says whether this one is the
    // first. The fingerprint is shown for later use with verify --trust.
    if (status == 0 && adding && !*used) {
        // The first admin's key anchors every account after it.
        const std::optional<QString> root = store.trustRoot(&error);
        if (root && !root->isEmpty())
            show(QCoreApplication::translate(
                     "zelv-results", "trust root (the first admin's key fingerprint): %1\n"
                                     "Note it down away from this store; check the store with\n"
                                     "  zelv-results verify --trust \"%1\"\n")
                     .arg(keyFingerprint(*root)));
    }
    return status;
}

// Asks for the password, has Accounts make the signatures, and appends them to the store; after an
// approval it also queues and sends the LIMS files. Once the signatures are stored the result is
// 0: trouble with a LIMS file is reported but does not undo them.
int signRuns(ResultsStore& store, Accounts& accounts, const Options& o) {
    // The password again for the signature itself, as at the station.
    std::optional<QByteArray> password = readPassword(
        o.passwordFd,
        QCoreApplication::translate("zelv-results", "Password to sign as %1: ").arg(o.user));
    if (!password)
        return kBadArguments;
    std::vector<ChainEvent> signatures;
    // Checks the password and fills `signatures`; they are recorded by appendEvents below. parse
    // has made sure that a meaning is given.
    const Accounts::Result result =
        accounts.sign(o.user, *password, *o.meaning, o.reason, o.runIds, signatures);
    forgetPassword(*password);
    if (const int status =
            exitStatus(result, QCoreApplication::translate("zelv-results", "not signed"));
        status != 0)
        return status;
    QString error;
    switch (store.appendEvents(signatures, &error)) {
    case ResultsStore::Append::Added:
    // Signatures that are in the store already count as done, so they go on like newly added ones.
    case ResultsStore::Append::AlreadyThere:
        break;
    // The store may still refuse what Accounts let through. That gives 4, as a refused sign-in
    // does, and not 3.
    case ResultsStore::Append::Refused:
        say(QCoreApplication::translate("zelv-results", "zelv-results: not signed: %1").arg(error));
        return kRefused;
    case ResultsStore::Append::Failed:
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: the signature could not be recorded: %1")
                .arg(error));
        return kUnusable;
    }
    // Approved runs whose LIMS files wait for their approval go there now, as
    // the station's recorder would send them.
    StationSettings settings;
    const QString dropFolder = settings.profileValue(kLimsFolderKey).toString();
    // Three things have to hold: the profile makes the files wait for approval, a folder is set,
    // and this signature is an approval. A review or a rejection sends nothing.
    if (settings.profileValue(kLimsAfterApprovalKey).toBool() && !dropFolder.isEmpty() &&
        *o.meaning == Meaning::Approved) {
        const QString outboxPath = QDir::current().absoluteFilePath(kOutboxFile);
        Outbox outbox(outboxPath);
        // Each run is queued by itself, and one that fails is reported without keeping the others
        // back.
        for (const ChainEvent& signature : signatures) {
            QHash<QString, ReviewState> states;
            const std::optional<RunRecord> run = store.find(signature.runId, &error);
            // The review state is read from the store now, after the signatures were appended, so
            // that it takes this approval into account. The tests run in this order because
            // queueing needs both the run and its state.
            if (!run || !store.reviewStates({signature.runId}, states, &error) ||
                !outbox.queueForLims(*run, states.value(signature.runId), &error))
                say(QCoreApplication::translate(
                        "zelv-results", "zelv-results: the LIMS file of %1 is not queued: %2")
                        .arg(signature.runId, error));
        }
        LimsDrop drop(outboxPath, dropFolder);
        // Connected before drain is called, since a failure signalled during it would otherwise
        // reach nobody.
        QObject::connect(&drop, &LimsDrop::failed, [](const QString& reason) {
            say(QCoreApplication::translate(
                    "zelv-results", "zelv-results: a LIMS file cannot be written (%1); it waits in "
                                    "%2 for the next program that records here")
                    .arg(reason, kOutboxFile));
        });
        drop.drain();
    }
    for (const ChainEvent& signature : signatures)
        std::fputs(consoleBytes(QStringLiteral("%1 %2 by %3 at %4\n")
                                    .arg(signature.runId, signature.meaning, signature.userName,
                                         signature.recordedAt))
                       .constData(),
                   stdout);
    return 0;
}

// The events of the history, oldest first, with the fields of ChainEvent.
int listEvents(ResultsStore& store, const Options& o) {
    // The output is gathered here and written after the reading has ended, so a store that fails
    // halfway leaves no partial list on standard output.
    QByteArray bytes;
    // CSV starts with a header line. JSON has none: each event is an object on a line of its own,
    // and an empty history prints nothing.
    if (o.format == ExportFormat::Csv)
        bytes = csvLine(ChainEvent::fieldNames()).toUtf8();
    QString error;
    const bool read = store.selectEvents(
        o.events,
        [&](const ChainEvent& event) {
            if (o.format == ExportFormat::Json) {
                bytes += event.toJson() + '\n';
            } else {
                QStringList cells;
                // Goes through the same fieldNames as the header, which keeps the cells under
                // their titles when a field is added.
                for (const QString& field : ChainEvent::fieldNames())
                    cells << csvTextCell(event.value(field));
                bytes += csvLine(cells).toUtf8();
            }
            return true;
        },
        &error);
    if (!read) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    // Output to a file or a pipe may sit in the buffer until now; flushing here lets a failed
    // write, such as on a full disk, show in the exit status.
    return std::fflush(stdout) == 0 ? 0 : kUnusable;
}

int importFiles(ResultsStore& store, const Options& o) {
    // Holds on to a failure: a later file that imports well does not set the status back to 0.
    int status = 0;
    for (const QString& path : o.files) {
        bool storeFailed = false;
        // A file that cannot be read, or is no report, is passed over and the next one is tried;
        // storeFailed alone ends the loop.
        if (importFile(store, path, storeFailed) != 0)
            status = kUnusable;
        // The store failing ends the import: the files after would fail alike.
        if (storeFailed)
            break;
    }
    return status;
}
// The SQL of the store's roles (StoreRoles.h), in the order it is run; with
// --apply, run on the store at `location` as a superuser, the schema made or
// migrated by the owner between the steps.
int setUpRoles(const std::optional<StoreLocation>& location, const Options& o) {
    const StoreRoleNames& n = o.roleNames;
    // Without --apply the SQL is printed and no database is touched. The explanations begin with
    // "--", which SQL reads as comments, so the text can be given to psql as it stands.
    if (!o.applyRoles) {
        QString text =
            QStringLiteral(
                "-- The results store's roles: %1 owns the schema, %2 is the stations', %3 the\n"
                "-- reviewers' (and account management's). Run as a superuser in the store's\n"
                "-- database; give each role its password afterwards (psql: \\password ROLE).\n"
                "-- 1. The roles and their rights on the schema; tables already there become "
                "%1's.\n")
                .arg(n.owner, n.station, n.reviewer);
        // The statements come without an end mark, so each gets its semicolon and line end here.
        // Roles and rights on the schema come first, because the owner has to exist before it can
        // make the tables.
        for (const QString& statement : rolesBeforeSchemaSql(n))
            text += statement + QStringLiteral(";\n");
        text += QStringLiteral(
                    "-- 2. The schema, made or brought up to date by %1: open the store once as\n"
                    "--    %1, e.g. zelv-results --db postgresql://%1@HOST/DATABASE verify\n"
                    "-- 3. What each role may do on the tables.\n")
                    .arg(n.owner);
        // These speak of tables, so they come after step 2, in which the owner makes them.
        for (const QString& statement : rolesAfterSchemaSql(n))
            text += statement + QStringLiteral(";\n");
        show(text);
        return 0;
    }
    // Tested for --apply alone: printing the SQL does not depend on which store is configured.
    if (!location->postgres) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: setup-roles --apply needs a PostgreSQL "
                                        "store (--db postgresql://...)"));
        return kBadArguments;
    }
    QString error;
    if (!applyStoreRoles(*location, n, &error)) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: the roles could not be set up on %1: %2")
                .arg(location->text, error));
        return kUnusable;
    }
    show(QCoreApplication::translate("zelv-results",
                                     "roles set up on %1: owner %2, station %3, reviewer %4\n")
             .arg(location->text, n.owner, n.station, n.reviewer));
    return 0;
}

// Signs in whoever names themselves, then does the command.
// The station keys the runs carry and the ones admins registered.
int listStations(ResultsStore& store) {
    // Joins two lists: the keys found in the runs, and the registrations in the history. Keys in
    // use are shown first with their registration state, then registered keys that no run carries.
    QString error;
    std::vector<ResultsStore::StationKeyUse> used;
    EventFilter registrations;
    // A registration keeps the station's host in subject, its port in newValue and the key in
    // publicKey, which is how the comparisons below read it.
    registrations.actions = {ChainEvent::kStationTrusted};
    std::vector<ChainEvent> trusted;
    if (!store.stationKeysInRuns(used, &error) ||
        !store.selectEvents(
            registrations,
            [&](const ChainEvent& event) {
                trusted.push_back(event);
                return true;
            },
            &error)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    // Host, port and key have to match together: a station whose key was replaced shows as not
    // registered until the new one is trusted. Of several matching events the first one in the
    // list is named.
    const auto registration = [&](const QString& host, const QString& port, const QString& key) {
        for (const ChainEvent& event : trusted)
            if (event.subject == host && event.newValue == port && event.publicKey == key)
                return QCoreApplication::translate("zelv-results", "registered by %1 at %2")
                    .arg(event.userName, event.recordedAt);
        return QCoreApplication::translate("zelv-results", "NOT REGISTERED");
    };
    for (const ResultsStore::StationKeyUse& use : used)
        show(QCoreApplication::translate("zelv-results", "%1 %2 key %3: %4 runs, %5 to %6; %7\n")
                 .arg(use.host, use.port, keyFingerprint(use.publicKey))
                 .arg(use.runs)
                 .arg(use.firstAt, use.lastAt,
                      registration(use.host, use.port, use.publicKey)));
    // Keys registered before their station recorded anything.
    for (const ChainEvent& event : trusted) {
        // Uses the same three comparisons as `registration`, from the other side; the two have to
        // stay alike, or a key could be listed twice or not at all.
        const bool inUse = std::any_of(used.begin(), used.end(), [&](const auto& use) {
            return use.host == event.subject && use.port == event.newValue &&
                   use.publicKey == event.publicKey;
        });
        if (!inUse)
            show(QCoreApplication::translate("zelv-results", "%1 %2 key %3: no runs yet; %4\n")
                     .arg(event.subject, event.newValue, keyFingerprint(event.publicKey),
                          registration(event.subject, event.newValue, event.publicKey)));
    }
    if (used.empty() && trusted.empty())
        show(QCoreApplication::translate("zelv-results", "no station has signed a run yet\n"));
    return 0;
}

// An admin registers the key a station's runs carry, found by its
// fingerprint among that station's runs (the fingerprint read at the
// station with `zelv-results station key`).
int trustStation(ResultsStore& store, Accounts& accounts, const std::optional<Account>& by,
                 const Options& o) {
    // parse has made sure that there are three arguments, so they are read by index without a
    // test.
    const QString& host = o.stationArguments[0];
    const QString& port = o.stationArguments[1];
    const QString fingerprint = normalisedFingerprint(o.stationArguments[2]);
    QString error;
    std::vector<ResultsStore::StationKeyUse> used;
    if (!store.stationKeysInRuns(used, &error)) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: cannot read the store: %1")
                .arg(error));
        return kUnusable;
    }
    // A fingerprint is too short to register, so it serves to find the whole public key among
    // those the runs carry. It follows that a station has to have a signed run in the store before
    // its key can be trusted this way.
    const auto key = std::find_if(used.begin(), used.end(), [&](const auto& use) {
        return use.host == host && use.port == port && keyFingerprint(use.publicKey) == fingerprint;
    });
    if (key == used.end()) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: no run of station %1 %2 is signed by the "
                                        "key %3 (see zelv-results station list)")
                .arg(host, port, fingerprint));
        return kBadArguments;
    }
    // Registers the key as the runs carry it. Whether the person signed in may do so is for
    // Accounts to decide; a refusal comes back as status 4.
    const Accounts::Result result = accounts.trustStation(by, host, port, key->publicKey);
    if (const int status = exitStatus(
            result, QCoreApplication::translate("zelv-results", "the key is not registered"));
        status != 0)
        return status;
    // `by` holds an account here: parse demands --user for station trust, and runCommand goes no
    // further unless that sign-in succeeds.
    show(QCoreApplication::translate("zelv-results", "station %1 %2: key %3 registered by %4\n")
             .arg(host, port, fingerprint, by->userName));
    return 0;
}

// This host's key for the station at PORT (made if there is none yet): what
// an admin compares before registering it.
int showStationKey(const Options& o) {
    // Works from this computer's settings and key folder alone, which is why main calls it without
    // opening a store.
    StationSettings settings;
    // Has to come before m_portSetting is read below, so that the saved port is used.
    settings.loadSettings();
    // The port as the runs name it ("COM1").
    const QString port =
        o.stationArguments.isEmpty()
            ? QStringLiteral("COM%1").arg(portNumberFromSetting(settings.m_portSetting))
            : o.stationArguments[0];
    StationKeys keys(settings.userDataFolder());
    QString error;
    const std::shared_ptr<const SigningKey> key = keys.keyOf(port, &error);
    if (!key) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: %1").arg(error));
        return kUnusable;
    }
    // Host and port are printed in the order station trust takes them, followed by the
    // fingerprint, so an admin can compare this line with station list.
    show(QCoreApplication::translate("zelv-results", "%1 %2 key %3 (in %4)\n")
             .arg(QSysInfo::machineHostName(), port, keyFingerprint(key->publicKey()),
                  keys.pathOf(port)));
    return 0;
}

// Signs in whoever --user names, then hands over to the command. A refused sign-in ends it here,
// even for a command such as export that would have run without --user.
int runCommand(ResultsStore& store, const Options& options) {
    // Whoever names themselves signs in first, whatever the command.
    Accounts accounts(store, SignInPolicy::fromProfile(StationSettings()));
    // Stays empty when nobody named themselves. manageAccounts and trustStation pass it on as the
    // person acting.
    std::optional<Account> signedIn;
    // sign checks the password itself, once.
    if (!options.user.isEmpty() && options.command != QLatin1String("sign")) {
        std::optional<QByteArray> password = readPassword(
            options.passwordFd,
            QCoreApplication::translate("zelv-results", "Password for %1: ").arg(options.user));
        if (!password)
            return kBadArguments;
        Account account;
        const Accounts::Result result = accounts.signIn(options.user, *password, &account);
        // Forgotten straight after its use, before the result is tested, so that both ways out
        // have it behind them.
        forgetPassword(*password);
        if (!result.ok())
            return exitStatus(result,
                              QCoreApplication::translate("zelv-results", "sign-in refused"));
        signedIn = account;
    }
    if (options.command == QLatin1String("user"))
        return manageAccounts(store, accounts, signedIn, options);
    if (options.command == QLatin1String("sign"))
        return signRuns(store, accounts, options);
    if (options.command == QLatin1String("audit"))
        return listEvents(store, options);
    if (options.command == QLatin1String("export"))
        return exportRuns(store, options);
    if (options.command == QLatin1String("verify"))
        return verifyChain(store, options);
    if (options.command == QLatin1String("chart"))
        return drawChart(store, options);
    if (options.command == QLatin1String("report"))
        return writeReport(store, options);
    // key does not come this far, because main answers it before a store is opened; what is not
    // trust is therefore list.
    if (options.command == QLatin1String("station"))
        return options.stationCommand == QLatin1String("trust")
                   ? trustStation(store, accounts, signedIn, options)
                   : listStations(store);
    // Import is what remains: parse refuses unknown commands, and main has dealt with setup-roles.
    // A new command needs a test of its own above, or it would end up here.
    return importFiles(store, options);
}

// The commands that add to the store. Naming oneself with --user writes too:
// a refused sign-in is an event of the history.
bool writes(const Options& options) {
    // So "--user ann export" counts as writing, while export without a name does not. main asks
    // this after the command, to decide whether the store's newest point should be noted.
    return options.command == QLatin1String("sign") || options.command == QLatin1String("import") ||
           options.command == QLatin1String("user") || !options.user.isEmpty();
}

// This folder's outbox notes the newest point of the store just written to,
// so that what is removed of it later is found from here.
void noteWhatWasWritten(ResultsStore& store) {
    // Its trouble is printed but not returned, so the exit status stays that of the command.
    const WitnessNote note = noteNewestPointHere(store);
    if (note.outcome == WitnessNote::Outcome::Failed)
        say(QCoreApplication::translate(
                "zelv-results", "zelv-results: the store's newest row could not be noted in "
                                "%1: %2")
                .arg(kOutboxFile, note.error));
    else if (note.outcome == WitnessNote::Outcome::HistoryBroken)
        say(QCoreApplication::translate("zelv-results", "zelv-results: NOT WHOLE: %1")
                .arg(note.check.problem()));
}
} // namespace

// Works in stages: a short-lived application for help and parsing, then the one the command needs,
// then the store's location, and last the store itself. setup-roles and station key leave before
// the store is opened. Whatever fails on the way is reported and ends with 2 or 3.
int main(int argc, char** argv) {
    argv = useUtf8Console(argc, argv);
    Options options;
    {
        // The help and the refusals speak the operator's language; the
        // application the command needs is made once it is known.
        QCoreApplication reading(argc, argv);
        // Comes before the usage is translated and parse runs, since the texts of both are looked
        // up at that moment.
        installChosenLanguage();
        const QString usage = QCoreApplication::translate("zelv-results", kUsage);
        // Answered before parse, so help is shown even when the rest of the line would be refused.
        if (asksForHelp(argc, argv)) {
            std::fputs(consoleBytes(usage).constData(), stdout);
            return 0;
        }
        try {
            options = parse(argc, argv);
        } catch (const BadArguments& bad) {
            std::fputs(consoleBytes(QStringLiteral("zelv-results: %1\n%2")
                                        .arg(QString::fromStdString(bad.message), usage))
                           .constData(),
                       stderr);
            return 2;
        }
    }
    // Widgets only for the commands that draw; those draw offscreen when
    // there is no display and the user chose no platform.
    std::unique_ptr<QCoreApplication> app;
    // The application made above is gone by now; Qt allows one at a time, and its block ends its
    // life before this one is constructed.
    if (draws(options.command)) {
        // Set before QApplication is made, because the platform is chosen in its constructor. One
        // of the three variables being set is enough to leave the choice to Qt.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Installed a second time because the first went with the earlier application; without it the
    // command's messages would come out untranslated.
    installChosenLanguage();
    // --db goes first. Otherwise the environment is asked, with the profile's value passed along
    // to fall back on.
    if (options.db.isEmpty()) {
        StationSettings settings;
        options.db = storeUrlFromEnvironment(
            settings.profileValue(QStringLiteral("Results/Database")).toString());
    }
    QString error;
    // An address that cannot be read is a bad argument, status 2, also when it came from the
    // environment or the profile.
    const std::optional<StoreLocation> location = StoreLocation::parse(options.db, &error);
    if (!location) {
        say(QCoreApplication::translate("zelv-results", "zelv-results: %1").arg(error));
        return 2;
    }
    // The roles work on the database itself, and the schema as its owner.
    if (options.command == QLatin1String("setup-roles"))
        return setUpRoles(location, options);
    // A station's own key is on this machine, not in the store.
    if (options.command == QLatin1String("station") &&
        options.stationCommand == QLatin1String("key"))
        return showStationKey(options);
    // import and the first account may make a new store file.
    const bool makesStore =
        options.command == QLatin1String("import") ||
        (options.command == QLatin1String("user") && options.userCommand == QLatin1String("add"));
    // Opening an SQLite file that does not exist can create it, so a mistyped path would look like
    // an empty store. Commands that do not start a store are stopped here. A PostgreSQL location
    // has no file to look for and goes on to open.
    if (!makesStore && !location->postgres && !QFile::exists(location->path)) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: there is no results store %1")
                .arg(location->path));
        return kUnusable;
    }
    // Declared after the application, so it is closed and destroyed while the application still
    // exists.
    ResultsStore store;
    if (!store.open(*location, &error)) {
        say(QCoreApplication::translate("zelv-results",
                                        "zelv-results: cannot open the results store %1: %2")
                .arg(location->text, error));
        return kUnusable;
    }
    const int status = runCommand(store, options);
    // Done whatever the status was, because a command that failed may have added rows too: a
    // refused sign-in is recorded, and an import may stop after some batches are committed.
    if (writes(options))
        noteWhatWasWritten(store);
    return status;
}
