// zelv-run: runs tests on the instrument from a terminal, with the station's
// own core: the link supervisor greets the instrument and watches it, each
// named measuring unit runs the station's run cycle, and the reports and the
// tube file are written by the station's own code.
//
//   zelv-run [--device PATH] [--port 1|2] [--method 1|2|3|4] [--tube-file PATH]
//            [--json] [--timeout SECONDS] [--trace FILE]
//            [--user NAME [--password-fd N]] UNIT...
//     UNIT = N:tube=T[,sample=S][,blank=T0][,weight=W][,mode=sample|blank]
//              [,preheat=P][,measure=M]
//
// Exit status: 0 when every unit delivered a result, 2 for bad arguments
// (nothing is sent then), 3 when any unit ended without a result or the line
// could not be used, 4 when the results store has accounts and the operator's
// sign-in was refused or the account may not run tests (nothing is sent).
#include "CommandLine.h"
#include "SerialPortUse.h"
#include "TerminalSignIn.h"
#include "core/link/LinkSupervisor.h"
#include "core/link/ProtocolTrace.h"
#include "core/link/SerialChannel.h"
#include "core/platform/Console.h"
#include "core/platform/EndRequests.h"
#include "core/results/LivePublisher.h"
#include "core/results/ResultsRecorder.h"
#include "core/results/ResultsStore.h"
#include "core/results/TrustRoot.h"
#include "core/settings/StationSettings.h"
#include "core/text/Language.h"
#include "core/unit/BulbState.h"
#include "core/unit/MeasuringUnit.h"
#include "core/unit/NumberText.h"
#include "core/unit/Report.h"
#include "core/unit/TestParameters.h"
#include "core/unit/Viscosity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kUnitCount = 6;
// 30 * 60 = 1800 seconds, the figure the usage text names as the default; the two have to change
// together.
constexpr int kDefaultTimeoutSeconds = 30 * 60;
// After the last StopRun is queued the program lives on this long, so the
// channel's monitor gets it onto the line (4 bytes take under 10 ms at 4800
// baud) before the port closes.
constexpr int kStopGraceMs = 300;

// QT_TRANSLATE_NOOP leaves a plain literal that is merely marked for the translation tools; main
// looks it up under the same context, "zelv-run", once the language is installed. The defaults and
// ranges in the text are typed by hand, so a change to the constants or to parseArguments has to
// be repeated here.
const char kUsage[] = QT_TRANSLATE_NOOP(
    "zelv-run",
    "usage: zelv-run [--device PATH] [--port 1|2] [--method 1|2|3|4] [--tube-file PATH]\n"
    "                [--json] [--timeout SECONDS] [--trace FILE]\n"
    "                [--user NAME [--password-fd N]] UNIT...\n"
    "  UNIT = N:tube=T[,sample=S][,blank=T0][,weight=W][,mode=sample|blank]\n"
    "           [,preheat=P][,measure=M]\n"
    "  N          unit 1..6; several units run at once\n"
    "  T, S       tube number, sample number (default: the unit's default)\n"
    "  T0, W      blank time in s (sample mode; default: the tube's stored one), "
    "sample weight in g\n"
    "  P, M       warm-up and timed runs (default 2 and 3; 2 and 5 for mode=blank)\n"
    "  --device   serial device (default: port 1's, as the station opens it)\n"
    "  --port     the port the reports name, and its device (default 1)\n"
    "  --method   1 国标1:1, 2 涤纶2:3, 3 邻二氯苯, 4 聚氯乙烯 (default: the station's)\n"
    "  --tube-file  the tube list (default: the station's qdv2.sav)\n"
    "  --json     at the end one JSON object per unit on its own line\n"
    "  --timeout  give up after this many seconds (default 1800)\n"
    "  --trace    append every block sent and received to FILE: time, tx/rx, hex, meaning\n"
    "  --user     the operator, once the results store has accounts; the password is\n"
    "             typed without echo, or is the first line read from --password-fd N\n"
    "Each log line prints as \"U<n> <text>\"; reports go to the current folder.\n"
    "Exit status: 0 every unit delivered a result, 2 bad arguments, 4 the sign-in was\n"
    "refused or the account may not run tests, 3 otherwise.\n");

// A unit passes through this in two steps. parseUnit fills number, given and the mode in texts
// from the command line alone; fillParameters later completes texts and parameters, which needs
// the unit's fresh record and the tube list.
struct UnitRequest {
    int number = 0;                       // 1..6
    // Holds just the keys that were typed, so fillParameters can tell an omitted value (take the
    // default) from one given as empty text (keep it and let the check judge it).
    std::map<std::string, QString> given; // key -> value text
    TestParameterTexts texts;
    UnitRecord parameters;
};

// The optional members stay empty when the option is absent, which main reads as "leave the
// station's own setting alone".
struct Options {
    std::optional<QString> device;
    int port = 1;
    std::optional<int> method;
    std::optional<QString> tubeFile;
    std::optional<QString> traceFile;
    bool json = false;
    int timeoutSeconds = kDefaultTimeoutSeconds;
    QString user;        // --user: the operator
    // -1 means no descriptor was given; parseArguments refuses negative numbers from the command
    // line, so the two cannot be confused.
    int passwordFd = -1; // --password-fd
    std::vector<UnitRequest> units;
};

// Splits N:key=value,key=value by hand and throws BadArguments at the first thing it cannot
// accept. For "3:tube=12,weight=0.125" the number is 3 and given becomes {tube: 12, weight:
// 0.125}. Apart from the tube's digits and the mode, the values are left unchecked here;
// fillParameters has them checked later.
UnitRequest parseUnit(std::string_view arg) {
    // The complete list of accepted keys. A new key also needs a line in fillParameters to have an
    // effect, and one in keyOf if the parameter check can complain about it.
    static const std::array<std::string_view, 7> keys = {"tube", "sample",  "blank",  "weight",
                                                         "mode", "preheat", "measure"};
    const auto colon = arg.find(':');
    if (colon == std::string_view::npos)
        throw BadArguments{
            QCoreApplication::translate("zelv-run", "a unit is N:tube=T[,...], not \"%1\"")
                .arg(QString::fromUtf8(arg))};
    UnitRequest unit;
    unit.number = parseInt(QCoreApplication::translate("zelv-run", "the unit number").toStdString(),
                           arg.substr(0, colon));
    if (unit.number < 1 || unit.number > kUnitCount)
        throw BadArguments{
            QCoreApplication::translate("zelv-run", "the unit number is 1..6, not %1")
                .arg(unit.number)};
    // An argument that stops after the colon, such as "3:", gives an empty rest: the loop does not
    // run and the missing tube is reported below.
    std::string_view rest = arg.substr(colon + 1);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        // A trailing comma leaves rest empty and ends the loop, so "3:tube=12," is accepted. An
        // empty item elsewhere, as in "3:,tube=12", reaches the test below and is refused because
        // it has no '='.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const auto eq = item.find('=');
        // Without an '=' eq is npos and substr yields the whole item, which is why the test below
        // asks for npos first: a bare "tube" would otherwise pass as a known key.
        const std::string key(item.substr(0, eq));
        if (eq == std::string_view::npos || std::find(keys.begin(), keys.end(), key) == keys.end())
            throw BadArguments{
                QCoreApplication::translate("zelv-run", "unit %1: unknown item \"%2\"")
                    .arg(unit.number)
                    .arg(QString::fromUtf8(item))};
        // Refused rather than letting the later value win, so that a typing slip does not quietly
        // choose another tube or weight.
        if (unit.given.count(key))
            throw BadArguments{QCoreApplication::translate("zelv-run", "unit %1: %2 given twice")
                                   .arg(unit.number)
                                   .arg(QString::fromStdString(key))};
        // The split is at the first '=', so further ones belong to the value: "sample=a=b" gives
        // the value "a=b".
        const std::string value(item.substr(eq + 1));
        unit.given[key] = argumentText(value);
    }
    if (!unit.given.count("tube"))
        throw BadArguments{
            QCoreApplication::translate("zelv-run", "unit %1 needs tube=T").arg(unit.number)};
    // The report and the store print a tube as its number: text that holds
    // none would be recorded as tube 000, another tube's results. (An empty
    // one gets the dialog's own message below.)
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]*\\z"));
    // The pattern takes zero digits as well, which lets "tube=" through to the later check. \z is
    // used because $ would also match before a final newline.
    if (!digits.match(unit.given.at("tube")).hasMatch())
        throw BadArguments{QCoreApplication::translate(
                               "zelv-run", "U%1 tube: a tube number is digits only, not \"%2\"")
                               .arg(unit.number)
                               .arg(unit.given.at("tube"))};
    if (const auto mode = unit.given.find("mode"); mode != unit.given.end()) {
        if (mode->second != QLatin1String("sample") && mode->second != QLatin1String("blank"))
            throw BadArguments{QCoreApplication::translate(
                                   "zelv-run", "unit %1: mode is sample or blank, not \"%2\"")
                                   .arg(unit.number)
                                   .arg(mode->second)};
        // 0 is a blank run and 1 a sample run, the same coding that m_mode is compared with
        // further down.
        unit.texts.mode = mode->second == QLatin1String("blank") ? 0 : 1;
    }
    // The parameter dialog takes no weight for a blank run.
    if (unit.texts.mode == 0 && unit.given.count("weight"))
        throw BadArguments{
            QCoreApplication::translate("zelv-run", "unit %1: weight belongs to a sample run")
                .arg(unit.number)};
    return unit;
}

// Reads the arguments from left to right; options and units may be mixed. An option given twice
// keeps its last value, while a unit named twice is an error, because a unit has a single slot for
// its run and outcome. Rules that concern two options wait until the loop is over, so their order
// on the line does not matter.
Options parseArguments(int argc, char** argv) {
    Options o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Whatever does not start with two dashes is taken as a unit, so "-x" fails with the
        // message about the form of a unit. After a bare "--" even arguments with two dashes are
        // read as units.
        if (optionsEnded || !arg.starts_with("--")) {
            UnitRequest unit = parseUnit(arg);
            for (const UnitRequest& other : o.units)
                if (other.number == unit.number)
                    throw BadArguments{
                        QCoreApplication::translate("zelv-run", "unit %1 named twice")
                            .arg(unit.number)};
            o.units.push_back(std::move(unit));
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --json takes no value, so it has to be dealt with before optionValue, which is asked for
        // options that have one.
        if (arg == "--json") {
            o.json = true;
            continue;
        }
        // The list names the options that carry a value; a new one has to be added both here and
        // in the chain of comparisons below.
        const auto [name, value] = optionValue(argc, argv, i,
                                               {"--device", "--port", "--method", "--tube-file",
                                                "--timeout", "--trace", "--user", "--password-fd"});
        const QString text = argumentText(value);
        if (name == "--device") {
            if (value.empty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-run", "--device needs a device path")};
            o.device = text;
        } else if (name == "--port") {
            o.port = parseInt(name, value);
            if (o.port != 1 && o.port != 2)
                throw BadArguments{QCoreApplication::translate("zelv-run", "--port is 1 or 2")};
        } else if (name == "--method") {
            o.method = parseInt(name, value);
            // The comparison relies on the method constants being consecutive from kMethodGb11 to
            // kMethodPvc, the 1..4 of the usage text.
            if (*o.method < kMethodGb11 || *o.method > kMethodPvc)
                throw BadArguments{
                    QCoreApplication::translate("zelv-run", "--method is 1, 2, 3 or 4")};
        } else if (name == "--tube-file") {
            if (value.empty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-run", "--tube-file needs a file name")};
            o.tubeFile = text;
        } else if (name == "--trace") {
            if (value.empty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-run", "--trace needs a file name")};
            o.traceFile = text;
        } else if (name == "--user") {
            if (value.empty())
                throw BadArguments{
                    QCoreApplication::translate("zelv-run", "--user needs a user name")};
            o.user = text;
        } else if (name == "--password-fd") {
            o.passwordFd = parseInt(name, value);
            if (o.passwordFd < 0)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-run", "--password-fd needs a file descriptor number")};
        } else if (name == "--timeout") {
            o.timeoutSeconds = parseInt(name, value);
            if (o.timeoutSeconds < 1)
                throw BadArguments{QCoreApplication::translate(
                    "zelv-run", "--timeout is a number of seconds, at least 1")};
        } else {
            throw BadArguments{QCoreApplication::translate("zelv-run", "unknown option %1")
                                   .arg(QString::fromUtf8(name))};
        }
    }
    if (o.units.empty())
        throw BadArguments{QCoreApplication::translate("zelv-run", "name at least one unit")};
    // Checked after the loop so that --password-fd may stand before --user.
    if (o.passwordFd >= 0 && o.user.isEmpty())
        throw BadArguments{
            QCoreApplication::translate("zelv-run", "--password-fd belongs to --user")};
    return o;
}

// Turns the field that the parameter check complains about into the key the operator typed, so the
// message reads like "U3 weight: ..." in the terms of the command line.
const char* keyOf(TestParameterField field) {
    switch (field) {
    case TestParameterField::TubeNo:
        return "tube";
    case TestParameterField::SampleNo:
        return "sample";
    case TestParameterField::BlankTime:
        return "blank";
    case TestParameterField::Weight:
        return "weight";
    case TestParameterField::PreheatCount:
        return "preheat";
    case TestParameterField::MeasureCount:
        return "measure";
    }
    // Reached only for a value outside the cases above; the switch has no default, so a compiler
    // that warns about unhandled enumerators can point out a new field.
    return "";
}

// The unit's parameters from what was given and the dialog's defaults: a
// fresh unit's sample number and weight, 2 warm-up and 3 timed runs (5 for a
// blank run, whose sample number is empty as the dialog's 空白 leaves it).
// Without a blank time a listed tube's stored one is taken, as the dialog
// fills it in for a tube chosen from its list (the tube's blank runs keep it).
void fillParameters(UnitRequest& unit, const UnitRecord& fresh, const TubeList& tubes) {
    // A reference into the request itself: the texts completed here are what the reports of the
    // run, the tube list and the JSON output take the tube number from later.
    TestParameterTexts& t = unit.texts;
    // Returns the typed text if the key was given at all, even when it is empty, and otherwise the
    // fallback. "preheat=" therefore does not turn into 2 but goes to the check as empty text.
    const auto given = [&](const char* key, const QString& fallback) {
        const auto found = unit.given.find(key);
        return found == unit.given.end() ? fallback : found->second;
    };
    const bool sample = t.mode == 1;
    t.tubeNo = given("tube", QString());
    // Eight digits with leading zeros: a fresh sample number of 42 becomes "00000042".
    t.sampleNo = given("sample", sample ? QString::asprintf("%08d", fresh.m_sampleNo) : QString());
    t.weight = given("weight", QString::asprintf("%.6g", double(fresh.m_sampleWeight)));
    t.preheatCount = given("preheat", QStringLiteral("2"));
    t.measureCount = given("measure", sample ? QStringLiteral("3") : QStringLiteral("5"));
    QString storedBlank;
    // A tube that is not in the list leaves storedBlank empty, and the check below then decides
    // whether the run can do without a blank time.
    if (const TubeRecord* record = tubes.find(t.tubeNo))
        storedBlank = blankTimeText(record->fBlankTime);
    t.blankTime = given("blank", storedBlank);
    // The record has to be copied before the check, which receives it to work on; copying it
    // afterwards would overwrite what the check put there. Mode, blank time and sample number are
    // read back from it later.
    unit.parameters = fresh;
    const TestParameterCheck check = checkTestParameters(t, unit.parameters);
    if (!check.ok)
        throw BadArguments{QStringLiteral("U%1 %2: %3")
                               .arg(unit.number)
                               .arg(QLatin1String(keyOf(check.field)), check.message)};
}

// Writes UTF-8 bytes with an explicit length and flushes after each call, so a program reading the
// output through a pipe sees a log line when it happens and not when a buffer fills.
void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printError(const QString& text) {
    print(stderr, QStringLiteral("zelv-run: ") + text + QLatin1Char('\n'));
}

QString jsonString(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QString::asprintf("\\u%04x", unsigned(c.unicode()));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

// One run of the program: the link, the six units (the link hands blocks on
// only with all six registered), and the named ones' runs.
class Session : public QObject {
public:
    // The calls that follow construction have an order: freshRecord supplies the defaults for the
    // requests, setRequests brings the completed ones back, and start comes last, because it
    // connects the requested units and onLinked starts them with those parameters. The settings
    // and the recorder are kept by reference and must outlive the session.
    Session(Options options, StationSettings& settings, QString tubeFile, QString device,
            ResultsRecorder& recorder)
        : m_options(std::move(options)), m_settings(settings), m_tubeFile(std::move(tubeFile)),
          m_device(std::move(device)), m_recorder(recorder) {
        // Slots count from 0, so slot 0 is unit 1. The link is given bare pointers while m_units
        // keeps the ownership.
        for (int slot = 0; slot < kUnitCount; ++slot) {
            m_units[std::size_t(slot)] = std::make_unique<MeasuringUnit>(slot, m_settings, m_link);
            m_link.registerUnit(m_units[std::size_t(slot)].get());
        }
    }

    // Takes the operator's number, 1..6, without a check of its own; parseUnit has refused others
    // by then.
    const UnitRecord& freshRecord(int number) const {
        return m_units[std::size_t(number - 1)]->record();
    }

    // Replaces the requests as they came from the command line, whose texts and parameters are
    // still incomplete. It has to be called before start.
    void setRequests(std::vector<UnitRequest> requests) { m_options.units = std::move(requests); }
    void setOperatorName(const QString& name) { m_operatorName = name; }
    // Publishes what the units do, as the station does, from the link's start.
    void publishLiveState() {
        std::vector<MeasuringUnit*> units;
        for (const auto& unit : m_units)
            units.push_back(unit.get());
        m_publisher = std::make_unique<LivePublisher>(
            units, QStringLiteral("zelv-run"),
            [this](const StationLiveState& state) { m_recorder.publishState(state); });
        // The name is fetched through a function when it is needed, so a name set after this call
        // is still the one used.
        m_publisher->setOperatorProvider([this] { return m_operatorName; });
    }
    void setTrace(ProtocolTrace* trace) { m_link.setTrace(trace); }

    // Opens the line and greets the instrument; false when it cannot.
    bool start() {
        // The connections are made before the link is started, so that nothing it signals while
        // starting is missed.
        connect(&m_link, &LinkSupervisor::linked, this, &Session::onLinked);
        connect(&m_link, &LinkSupervisor::lineLost, this, &Session::onLineLost);
        connect(&m_link, &LinkSupervisor::channelFailure, this,
                [](const QString& text) { printError(text.trimmed()); });
        m_recorder.setOperatorProvider([this] { return m_operatorName; });
        for (const UnitRequest& request : m_options.units) {
            // The lambdas below capture the number by value, since the request they come from is a
            // loop variable.
            MeasuringUnit* unit = m_units[std::size_t(request.number - 1)].get();
            const int number = request.number;
            connect(unit, &MeasuringUnit::logAppended, this, [number](const QString& line) {
                print(stdout, QStringLiteral("U%1 %2\n").arg(number).arg(line));
            });
            connect(unit, &MeasuringUnit::alertAppended, this, [number](const QString& line) {
                print(stdout, QStringLiteral("U%1 %2\n").arg(number).arg(line));
            });
            connect(unit, &MeasuringUnit::statusChanged, this, [this, unit, number] {
                // m_faultShown keeps the text printed last, so repeated status signals with the
                // same fault give one line. When the fault clears, the stored text becomes empty
                // again, and the same fault coming back later is printed anew.
                const QString shown = unit->isFault() ? unit->statusText() : QString();
                if (unit->isFault() && shown != m_faultShown[std::size_t(number - 1)])
                    printError(QCoreApplication::translate("zelv-run", "U%1 异常 %2")
                                   .arg(number)
                                   .arg(shown));
                m_faultShown[std::size_t(number - 1)] = shown;
            });
            connect(unit, &MeasuringUnit::reportFailed, this, [this, number](const QString& text) {
                printError(QCoreApplication::translate("zelv-run", "U%1 %2").arg(number).arg(text));
                // Remembered apart from the run's end: a run that delivers a result but whose
                // report failed still makes the exit status 3.
                m_reportFailed[std::size_t(number - 1)] = true;
            });
            // The recorder's handler of runEnded comes first: the run is
            // recorded before onRunEnded reports it.
            m_recorder.watch(unit, m_settings);
            connect(&m_recorder, &ResultsRecorder::recorded, this,
                    [this, unit, number](const MeasuringUnit* ended, const RunRecord& run) {
                        // The recorder is shared, so its signal arrives here for the other watched
                        // units as well; without this test one unit's run id and checks would be
                        // entered under another's number.
                        if (ended != unit)
                            return;
                        m_runIds[std::size_t(number - 1)] = run.runId;
                        m_checks[std::size_t(number - 1)] = run.checks;
                    });
            connect(unit, &MeasuringUnit::runEnded, this,
                    [this, number](MeasuringUnit::RunEnd how) { onRunEnded(number, how); });
        }
        // Asked before the port is opened, so that the operator reads who holds the device instead
        // of a general failure to open it.
        if (const QString holder = serialDeviceHolder(m_device); !holder.isEmpty()) {
            printError(serialInUseText(m_device, holder));
            return false;
        }
        // From here a failure returns false without finish: no run has been started, and main
        // leaves with 3 without entering the event loop.
        if (!m_link.start(m_options.port)) {
            printError(serialOpenFailure(m_device));
            return false;
        }
        if (m_publisher)
            m_publisher->start();
        m_noAnswer.setSingleShot(true);
        // Opening the port does not show that an instrument is there. If linked has not arrived
        // after kGiveUpMs, the session ends with 3; onLinked stops this timer.
        connect(&m_noAnswer, &QTimer::timeout, this, [this] {
            printError(
                QCoreApplication::translate("zelv-run", "the instrument on %1 does not answer")
                    .arg(m_device));
            finish(3);
        });
        m_noAnswer.start(LinkSupervisor::kGiveUpMs);
        return true;
    }

    // May be called repeatedly: once the session is finishing, further requests are ignored and
    // the message is not printed again.
    void requestEnd() {
        if (m_finishing)
            return;
        printError(QCoreApplication::translate(
            "zelv-run", "ended from outside; the running units are stopped"));
        finish(3);
    }

private:
    void onLinked() {
        // The link may report linked again after the line was lost and came back; m_started keeps
        // that from starting the runs a second time. A greeting that arrives while the session is
        // finishing must not start them either.
        if (m_started || m_finishing)
            return;
        m_noAnswer.stop();
        QStringList absent;
        for (const UnitRequest& request : m_options.units)
            if (m_units[std::size_t(request.number - 1)]->picture() == kBulbAbsent)
                absent << QString::number(request.number);
        // The absent units are collected first and the runs started afterwards, so with units 1
        // and 3 named and 3 absent, unit 1 is not started either. Absent units that were not named
        // do not matter.
        if (!absent.isEmpty()) {
            printError(QCoreApplication::translate(
                           "zelv-run", "the instrument reports unit %1 absent; nothing started")
                           .arg(absent.join(QStringLiteral(", "))));
            finish(3);
            return;
        }
        // Set before the units are started. It also decides later whether a lost line ends the
        // session and whether end writes the JSON lines and the tube file.
        m_started = true;
        for (const UnitRequest& request : m_options.units) {
            // As the parameter dialog's OK: a sample run's blank time into the
            // tube list; a blank run's own result becomes the tube's.
            if (request.parameters.m_mode == 1)
                m_settings.tubes.storeBlankTime(request.texts.tubeNo,
                                                request.parameters.m_blankTime);
            m_units[std::size_t(request.number - 1)]->start(request.parameters,
                                                            request.texts.tubeNo);
        }
        // The time counts from the start of the runs, not from the start of the program, and is
        // one limit for the named units together.
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this, [this] {
            printError(QCoreApplication::translate(
                           "zelv-run", "no result within %1 s; the running units are stopped")
                           .arg(m_options.timeoutSeconds));
            finish(3);
        });
        m_timeout.start(std::chrono::seconds(m_options.timeoutSeconds));
    }

    void onLineLost(const QString& reason) {
        printError(QCoreApplication::translate("zelv-run", "the line to %1 was lost (%2)")
                       .arg(m_device, reason));
        // Before the runs have started there is nothing to wait for. Afterwards the loss is only
        // reported here, and the session goes on until the units' runs end, the timeout passes or
        // an end is requested.
        if (!m_started)
            finish(3);
    }

    void onRunEnded(int number, MeasuringUnit::RunEnd how) {
        // Stored before the test for finishing: runs ended by finish's own stopRuns are noted as
        // well, so json sees how they ended.
        m_ended[std::size_t(number - 1)] = how;
        if (m_finishing)
            return;
        // Waits until the last named unit has ended. With units 1 and 3 named, the end of unit 1
        // finds index 2 still empty and returns; the end of unit 3 then goes on to the verdict.
        for (const UnitRequest& request : m_options.units)
            if (!m_ended[std::size_t(request.number - 1)])
                return;
        bool allResults = true;
        for (const UnitRequest& request : m_options.units) {
            const std::size_t i = std::size_t(request.number - 1);
            allResults =
                allResults && *m_ended[i] == MeasuringUnit::RunEnd::Result && !m_reportFailed[i];
        }
        finish(allResults ? 0 : 3);
    }

    // The one way out once the link has started: results, timeouts, a lost line and requests from
    // outside all come here. The first caller decides the exit status and later ones are ignored,
    // so a timeout cannot change a 0 that is already settled.
    void finish(int exitCode) {
        if (m_finishing)
            return;
        // Must be set before stopRuns, because units stopped there may report runEnded at once,
        // and onRunEnded would otherwise weigh up the outcome in the middle of the shutdown.
        m_finishing = true;
        m_exitCode = exitCode;
        m_noAnswer.stop();
        m_timeout.stop();
        m_link.stopRuns();
        // The timer keeps the event loop running while the last bytes go out; a blocking sleep
        // would hold up whatever depends on that loop. With the session as its context, the call
        // is dropped should the session be gone by then.
        QTimer::singleShot(kStopGraceMs, this, &Session::end);
    }

    void end() {
        // If no run was started there are no outcomes to print and no blank times to keep, so the
        // tube file is left untouched.
        if (m_started) {
            if (m_options.json)
                for (const UnitRequest& request : m_options.units)
                    print(stdout, json(request) + QLatin1Char('\n'));
            if (!saveTubeFile(m_settings.tubes, m_tubeFile))
                printError(
                    QCoreApplication::translate("zelv-run", "the tube file %1 could not be written")
                        .arg(m_tubeFile));
        }
        // The units as the program leaves them: stopped.
        if (m_publisher)
            m_publisher->publishNow();
        // Every run is in the outbox at least; what the store could not take
        // yet waits there for the next program that records.
        if (!m_recorder.flush()) {
            if (m_recorder.waiting() > 0)
                printError(QCoreApplication::translate(
                               "zelv-run", "%1 result(s) wait in %2 for the results store")
                               .arg(m_recorder.waiting())
                               .arg(kOutboxFile));
            if (m_recorder.waitingForLims() > 0)
                printError(QCoreApplication::translate(
                               "zelv-run", "%1 result(s) wait in %2 for the LIMS folder")
                               .arg(m_recorder.waitingForLims())
                               .arg(kOutboxFile));
        }
        // The link was given bare pointers to the units, so it lets go of them before the program
        // leaves the event loop and the session is taken down.
        m_link.dropAllUnits();
        QCoreApplication::exit(m_exitCode);
    }

    // One unit's outcome on a single line, with the same keys whatever happened: what does not
    // apply is null. A blank run with a result has times, avg_time and report_file, but null for
    // sample, relative_viscosity, result, k_value and poly_degree.
    QString json(const UnitRequest& request) const {
        const std::size_t i = std::size_t(request.number - 1);
        // Measured values come from the unit's record as the run left it; tube, mode and sample
        // number come from the request, so they are present for a run without a result too.
        const UnitRecord& r = m_units[i]->record();
        const bool result = m_ended[i] && *m_ended[i] == MeasuringUnit::RunEnd::Result;
        const bool sample = request.parameters.m_mode == 1;
        const int method = m_settings.measureMethod;
        // The method's result needs a sample run and a known method; the K value and the degree of
        // polymerization further need the PVC method. A blank run has times but no viscosity to
        // derive.
        const bool figure = result && sample && method >= kMethodGb11 && method <= kMethodPvc;
        const bool pvc = figure && method == kMethodPvc;
        const QString null = QStringLiteral("null");
        QStringList times;
        if (result)
            for (int k = 0; k < r.m_timeCount; ++k)
                times << jsonNumber(r.m_time[k]);
        // The values go in by two arg calls: nine texts for %1 to %9, then four for %10 to %13.
        // The second call also scans what the first inserted, so a percent sign followed by a
        // digit there would be taken for a place; the tube passes because parseUnit allows digits
        // only. The free texts, file name, run id and checks, go in last.
        return QStringLiteral("{\"unit\":%1,\"mode\":\"%2\",\"tube\":%3,\"sample\":%4,"
                              "\"times\":[%5],\"avg_time\":%6,\"relative_viscosity\":%7,"
                              "\"result\":%8,\"k_value\":%9,\"poly_degree\":%10,"
                              "\"report_file\":%11,\"run_id\":%12,\"checks\":%13}")
            .arg(QString::number(request.number),
                 sample ? QStringLiteral("sample") : QStringLiteral("blank"),
                 jsonString(request.texts.tubeNo),
                 sample ? jsonString(QString::asprintf("%08d", request.parameters.m_sampleNo))
                        : null,
                 times.join(QLatin1Char(',')), result ? jsonNumber(r.m_avgTime) : null,
                 result && sample ? jsonNumber(relativeViscosity(r)) : null,
                 figure ? jsonNumber(r.m_result) : null, pvc ? jsonNumber(r.m_kValue) : null)
            .arg(pvc ? jsonNumber(r.m_polyDegree) : null,
                 result ? jsonString(reportFileName(r)) : null,
                 m_runIds[i].isEmpty() ? null : jsonString(m_runIds[i]),
                 m_checks[i].empty() ? QStringLiteral("[]") : checksToJson(m_checks[i]));
    }

    Options m_options;
    StationSettings& m_settings;
    QString m_tubeFile;
    QString m_device;
    // Declared before m_units and m_publisher, so it is destroyed after them: members go in
    // reverse order, and the units were built with a reference to the link.
    LinkSupervisor m_link;
    std::array<std::unique_ptr<MeasuringUnit>, kUnitCount> m_units;
    // Empty until the unit's runEnded arrives; onRunEnded counts on that to tell a run still going
    // from one that ended without a result.
    std::array<std::optional<MeasuringUnit::RunEnd>, kUnitCount> m_ended;
    ResultsRecorder& m_recorder;
    QString m_operatorName; // the signed-in operator; empty: the login name
    // Null unless publishLiveState was called. Declared after m_units, so it goes before the units
    // it was given pointers to.
    std::unique_ptr<LivePublisher> m_publisher;
    std::array<QString, kUnitCount> m_runIds;
    std::array<std::vector<RunCheck>, kUnitCount> m_checks;
    std::array<bool, kUnitCount> m_reportFailed{};
    std::array<QString, kUnitCount> m_faultShown;
    QTimer m_noAnswer;
    QTimer m_timeout;
    bool m_started = false;
    bool m_finishing = false;
    // Starts as the failure status; finish replaces it, so 0 has to be earned by onRunEnded's
    // verdict.
    int m_exitCode = 3;
};
} // namespace

// Meaningful only when signInOperator has returned nothing; both of its paths that do so set this
// first.
int g_signInStatus = 0;

// Who runs the tests: the signed-in operator's user name, or empty where the
// store has no accounts (the runs then carry the login name). None when the
// sign-in failed; g_signInStatus holds the exit status then. Nothing has
// been sent yet. A store that cannot be reached cannot say whether it has
// accounts: without --user the runs go ahead as they always did (and wait
// in the outbox); a sign-in asked for cannot be checked, so nothing runs.
std::optional<QString> signInOperator(const QString& storeUrl, const Options& options) {
    QString error;
    const std::optional<StoreLocation> location = StoreLocation::parse(storeUrl, &error);
    ResultsStore store;
    store.setStatementTimeout(ResultsRecorder::kStatementTimeoutMs);
    // A store file not made yet has no accounts; it is not made here.
    const bool noFile = location && !location->postgres && !QFileInfo::exists(location->path);
    // The order matters: the short circuit keeps store.open from being called without a location
    // or for a file that does not exist. With --user given, a missing file counts as a refused
    // sign-in, and a location or store that cannot be used gives 3.
    if (!location || noFile || !store.open(*location, &error)) {
        if (options.user.isEmpty())
            return QString();
        printError(noFile ? QCoreApplication::translate(
                                "zelv-run", "the results store %1 has no accounts; there is "
                                            "nobody to sign in as")
                                .arg(location->path)
                          : QCoreApplication::translate(
                                "zelv-run", "the sign-in cannot be checked: the results store "
                                            "cannot be used (%1)")
                                .arg(error));
        g_signInStatus = noFile ? kSignInRefusedStatus : 3;
        return std::nullopt;
    }
    const TerminalSignIn in =
        signInAtTerminal("zelv-run", store, options.user, options.passwordFd, Action::RunTest);
    // The terminal sign-in is asked for the RunTest right as well, so a correct password for an
    // account that may not run tests also ends here with a status other than 0.
    if (in.status != 0) {
        g_signInStatus = in.status;
        return std::nullopt;
    }
    return in.account ? in.account->userName : QString();
}

int main(int argc, char** argv) {
    argv = useUtf8Console(argc, argv);
    // Looked at before the arguments are parsed, so --help works beside otherwise bad arguments.
    // The application object is needed first, because the usage text is translated.
    if (asksForHelp(argc, argv)) {
        QCoreApplication application(argc, argv);
        installChosenLanguage();
        print(stdout, QCoreApplication::translate("zelv-run", kUsage));
        return 0;
    }
    QCoreApplication application(argc, argv);
    installChosenLanguage();

    // Parsing comes before the settings, the store and the port are touched, so a typing error
    // leaves with 2 and has no other effect.
    Options options;
    try {
        options = parseArguments(argc, argv);
    } catch (const BadArguments& bad) {
        printError(QCoreApplication::translate("zelv-run", "%1 (see --help)")
                       .arg(QString::fromStdString(bad.message)));
        return 2;
    }

    StationSettings settings;
    settings.loadSettings();
    // The options are laid over the loaded settings, so the units and the recorder, which are
    // handed this same object, work with the chosen method.
    if (options.method)
        settings.measureMethod = *options.method;
    // With --port 2 this gives "2,4800,N,8,1": port, baud rate, no parity, 8 data bits, 1 stop
    // bit.
    settings.m_portSetting = QStringLiteral("%1,4800,N,8,1").arg(options.port);
    QString tubeFile = settings.tubeFilePath();
    if (options.tubeFile) {
        tubeFile = *options.tubeFile;
        settings.setTubeFilePath(tubeFile);
        // A file that cannot be opened counts as an empty list, so a name that does not exist yet
        // starts a new list; the session writes the list to this same path at its end.
        QFile file(tubeFile);
        settings.tubes =
            file.open(QIODevice::ReadOnly) ? TubeList::fromBytes(file.readAll()) : TubeList();
    }
    // The session starts the link with a port number alone, so the device path travels in an
    // environment variable, ZELV_COM2 for port 2. It must be set before deviceForPort is asked in
    // the next statement.
    if (options.device)
        qputenv(QByteArray("ZELV_COM") + QByteArray::number(options.port),
                QFile::encodeName(*options.device));
    const QString device = SerialChannel::deviceForPort(unsigned(options.port));

    // The trace outlives the session, so the last StopRun is still written.
    ProtocolTrace trace;
    // A copy, because options is moved into the session before the trace is attached further down.
    const std::optional<QString> traceFile = options.traceFile;
    if (traceFile) {
        QString error;
        if (!trace.openFile(*traceFile, &error)) {
            printError(QCoreApplication::translate(
                           "zelv-run", "the trace file %1 cannot be opened: %2 (see --help)")
                           .arg(*traceFile, error));
            return 2;
        }
        QObject::connect(
            &trace, &ProtocolTrace::writeFailed, &application, [](const QString& reason) {
                printError(
                    QCoreApplication::translate("zelv-run", "tracing stopped: %1").arg(reason));
            });
    }

    // Copied out before options is moved. The defaults can be filled in only once the session has
    // made the units, and the finished requests then go back through setRequests.
    std::vector<UnitRequest> requests = options.units;
    const QString storeUrl = storeUrlFromEnvironment(
        settings.profileValue(QStringLiteral("Results/Database")).toString());
    // Comes before the recorder and the session exist, so a refused sign-in leaves no run, no open
    // port and nothing sent.
    const std::optional<QString> operatorName = signInOperator(storeUrl, options);
    if (!operatorName)
        return g_signInStatus;
    ResultsRecorder recorder(storeUrl, QDir::current().absoluteFilePath(kOutboxFile),
                             settings.profileValue(kLimsFolderKey).toString());
    recorder.setLimsAfterApproval(settings.profileValue(kLimsAfterApprovalKey).toBool());
    // %n with a count picks the singular or plural form from the translation.
    if (recorder.blocksFinished() > 0)
        printError(
            QCoreApplication::translate("zelv-run",
                                        "appended %n report block(s) that an earlier program ended "
                                        "before writing; their results are recorded",
                                        nullptr, recorder.blocksFinished()));
    QObject::connect(&recorder, &ResultsRecorder::storeUnavailable, [](const QString& reason) {
        printError(QCoreApplication::translate(
                       "zelv-run", "the results store cannot be reached (%1); results wait in %2")
                       .arg(reason, kOutboxFile));
    });
    QObject::connect(&recorder, &ResultsRecorder::outboxFailed, [](const QString& reason) {
        printError(QCoreApplication::translate(
                       "zelv-run", "results cannot be put in %1 (%2); they are lost if the store "
                                   "cannot take them before the end")
                       .arg(kOutboxFile, reason));
    });
    QObject::connect(&recorder, &ResultsRecorder::dropFailed, [](const QString& reason) {
        printError(QCoreApplication::translate(
                       "zelv-run", "a LIMS file cannot be written (%1); results wait in %2 and are "
                                   "tried again")
                       .arg(reason, kOutboxFile));
    });
    recorder.setStationKeyFolder(settings.userDataFolder());
    QObject::connect(&recorder, &ResultsRecorder::runHeld,
                     [](const RunRecord& run, const QString& reason) {
                         printError(QCoreApplication::translate(
                                        "zelv-run", "WARNING: run %1 is kept in %2 and not "
                                                    "recorded in the store: %3")
                                        .arg(run.runId, kOutboxFile, reason));
                     });
    QObject::connect(&recorder, &ResultsRecorder::stationKeyFailed, [](const QString& reason) {
        printError(QCoreApplication::translate(
                       "zelv-run", "WARNING: the station's key cannot be used (%1); its runs wait "
                                   "unsigned in %2 and do not reach the store")
                       .arg(reason, kOutboxFile));
    });
    QObject::connect(&recorder, &ResultsRecorder::historyBroken, [](const WitnessCheck& check) {
        printError(QCoreApplication::translate("zelv-run", "WARNING: %1").arg(check.problem()));
    });
    // The lambda is mutable and carries its own warned flag, so a changed trust root is reported
    // once in a run of the program, however often the recorder signals it.
    QObject::connect(&recorder, &ResultsRecorder::trustRootSeen,
                     [&settings, warned = false](const QString& fingerprint) mutable {
                         const TrustRootCheck check = checkTrustRoot(settings, fingerprint);
                         if (check.holds() || warned)
                             return;
                         warned = true;
                         printError(QCoreApplication::translate(
                                        "zelv-run",
                                        "WARNING: the results store's trust root (its first "
                                        "admin's key fingerprint) changed from %1 to %2: its "
                                        "accounts may have been replaced; check it with "
                                        "zelv-results verify --trust")
                                        .arg(check.pinned, check.seen));
                     });
    // Declared after settings, trace and recorder, which it refers to: locals are destroyed in
    // reverse order, so the session goes first.
    Session session(std::move(options), settings, tubeFile, device, recorder);
    try {
        // Texts that the parameter check refuses end with 2, like other bad arguments, and this
        // happens before the port is opened, so nothing has been sent.
        for (UnitRequest& request : requests)
            fillParameters(request, session.freshRecord(request.number), settings.tubes);
    } catch (const BadArguments& bad) {
        printError(QString::fromStdString(bad.message));
        return 2;
    }
    session.setRequests(std::move(requests));
    session.setOperatorName(*operatorName);
    session.publishLiveState();
    if (traceFile)
        session.setTrace(&trace);

    // Ctrl+C, a termination signal or the console closing stop the runs as
    // the station's StopRun does.
    onEndRequests(&session, [&session] { session.requestEnd(); });

    // On failure the event loop is not entered, so end does not run: no JSON lines are printed and
    // the tube file is not written.
    if (!session.start())
        return 3;
    // Returns the status that end passes to QCoreApplication::exit. That call has an effect only
    // while this loop is running, which is why finish reaches end through a timer and does not
    // call it directly.
    return application.exec();
}
