/*
 * Turns the argument list into a device path, a link name, a verbose flag and the simulator's
 * settings. `parse` declares the options, lets Qt split the arguments, then converts the given
 * values one by one through the small helpers in the unnamed namespace. An option that is not
 * given leaves the default of `SimSettings` in place. The first problem found ends the parse with
 * a message, so the settings are complete only when the outcome is `Run`.
 */
#include "SimCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cmath>

namespace {
// QT_TRANSLATE_NOOP only marks the literal for the translation tools; the lookup happens in
// `parse`, which must use the same "qdv2-sim" context to find it. The 400 ms and 4 s quoted in the
// text are fixed words that match the defaults of `m_guardMs` and `m_freshStartAfterMs`, so change
// them together.
const char* const kDescription = QT_TRANSLATE_NOOP(
    "qdv2-sim",
    R"(Plays the QDV-2 instrument's end of the serial line for the operator station.

Without --device it opens a pseudo-terminal, prints the path of its slave as
the first line on standard output (e.g. /dev/pts/7) and serves it until SIGINT
or SIGTERM. Give the station that path (ZELV_COM1=/dev/pts/7), or use --link
for a fixed name. With --device it speaks on that serial device at 4800 8N1.

Protocol (hex, n = unit 1..6; t = flow time, IEEE single, low byte first):
  FF F0 01 00     presence query   -> FF F0 p1..p6, p = n, or n|10 if absent
  FF FE 02 n W M  start unit n     -> FF FE 02 n; then W warm-up and M timed
                  runs (each at most 5). Every run reports status frames
                  F0 E0 n 01 S with S = 2 3 4 5 6 7 and its time frame
                  F0 E0 n 04 t (warm-up) or F0 E0 n 02 t (timed); after the
                  last run F0 E0 n 03 M t1..tM, then status 8 and status 1.
                  A start repeated while the test runs is acknowledged
                  again, at most once per 400 ms. From the result on it is
                  a repeat of a request already served: no answer, no new
                  test, until a stop (FF FE 03 n) or a pause of 4 s in the
                  unit's starts.
  FF FE 03 n      stop unit n at once (its frames stop; the unit is idle)
  FF FE 04 00     presence confirmation: ignored, like anything else
A presence list, an acknowledgement, a garbage block and each part of a split
frame go out with at least 400 ms of silence before and after, so the host
(which ends a block at a pause of more than 200 ms) gets each as a block of its
own. Unit frames of several units may share a block.

A run takes about 16 s plus its flow time (blank time x ratio + noise); the
speed factor divides all of it, but not the 400 ms guard times.
Lists (--absent, --blank, --ratio) are comma-separated and start at unit 1;
a list shorter than six repeats its last value for the remaining units.)");

// Takes a decimal whole number from 0 up to the largest int. `value` is overwritten even when the
// result is false (toInt gives 0 for text it cannot read), so callers must not use it after a
// failure.
bool parseCount(const QString& text, int& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 0;
}

// A byte as 0x19 or 25.
bool parseByte(const QString& text, std::uint8_t& value) {
    const QString t = text.trimmed();
    bool ok = false;
    // The prefix alone picks the base: "0x19" is cut to "19" and read as hex, giving 25, while a
    // plain "19" stays nineteen. The explicit base 10 also makes "010" ten, not octal eight.
    const uint v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toUInt(&ok, 16)
                                                                          : t.toUInt(&ok, 10);
    // Checked before the cast below, which would silently turn 256 into 0. `value` is still
    // untouched when this fails.
    if (!ok || v > 0xFF)
        return false;
    value = std::uint8_t(v);
    return true;
}

// Fills all the units from a list that may be shorter: "1.38,1.2" gives unit 1 the value 1.38 and
// units 2 to 6 the value 1.2. Entries are stored as they are read, so a bad third entry leaves the
// first two already replaced.
bool parsePositiveList(const QString& text, SimSettings::PerUnit& values) {
    // Empty parts are kept here, so "100,,90" fails at the conversion instead of shifting 90 to
    // unit 2.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() > int(values.size()))
        return false;
    // This zero is never stored, because split returns at least one part and so the first pass
    // either replaces it or fails.
    double last = 0;
    for (qsizetype i = 0; i < qsizetype(values.size()); ++i) {
        if (i < parts.size()) {
            bool ok = false;
            last = parts[i].trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(last) || last <= 0)
                return false;
        }
        values[std::size_t(i)] = last;
    }
    return true;
}

// Marks the listed units by index, so "2,5" sets entries 1 and 4. The array is cleared first, so
// the list replaces whatever was there. Repeated numbers do no harm, and empty parts such as a
// trailing comma are skipped.
bool parseUnitList(const QString& text, std::array<bool, Wire::kUnitCount>& units) {
    units.fill(false);
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int n = 0;
        if (!parseCount(part, n) || n < 1 || n > Wire::kUnitCount)
            return false;
        units[std::size_t(n - 1)] = true;
    }
    return true;
}
} // namespace

// Checks run from the general to the particular: syntax, help, stray arguments, conflicting
// options, then each value. It calls the parser's parse(), not process(), so Qt neither prints nor
// exits by itself and the caller decides what to do with the outcome. `text` is left alone on
// `Run`.
SimCommandLine::Outcome SimCommandLine::parse(const QStringList& arguments, QString& text) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("qdv2-sim", kDescription));
    // The option is kept because parse() does not act on it; it is tested with isSet below.
    const QCommandLineOption help = parser.addHelpOption();
    // Where an option has two names the long one comes last, since `fail` prints the last name
    // after two dashes. An option with a value name, like "path" here, requires a value; one
    // without is a plain flag.
    const QCommandLineOption device(
        {QStringLiteral("d"), QStringLiteral("device")},
        QCoreApplication::translate("qdv2-sim", "Serve this serial device instead of a new "
                                                "pseudo-terminal."),
        QStringLiteral("path"));
    const QCommandLineOption link(
        {QStringLiteral("l"), QStringLiteral("link")},
        QCoreApplication::translate("qdv2-sim", "Make a symbolic link to the pty slave here "
                                                "(replacing an older link; removed at exit)."),
        QStringLiteral("path"));
    const QCommandLineOption absent(
        QStringLiteral("absent"),
        QCoreApplication::translate("qdv2-sim", "Units reported absent, which then ignore "
                                                "every command, e.g. 2,5. Default: none."),
        QStringLiteral("units"));
    const QCommandLineOption presenceAfter(
        QStringLiteral("presence-after"),
        QCoreApplication::translate(
            "qdv2-sim", "Answer presence queries only from the Nth on; 0 never answers. "
                        "Default: 1."),
        QStringLiteral("n"));
    const QCommandLineOption ackAfter(
        QStringLiteral("ack-after"),
        QCoreApplication::translate(
            "qdv2-sim", "Acknowledge (and begin) a unit's test only at its Nth StartRun; the "
                        "earlier ones go unanswered. 0 never acknowledges. Default: 1."),
        QStringLiteral("n"));
    const QCommandLineOption blank(
        QStringLiteral("blank"),
        QCoreApplication::translate("qdv2-sim", "Blank flow time in seconds, one value or one "
                                                "per unit. Default: 100."),
        QStringLiteral("seconds"));
    const QCommandLineOption ratio(
        QStringLiteral("ratio"),
        QCoreApplication::translate("qdv2-sim", "Relative viscosity of the sample (flow time / "
                                                "blank time), one value or one per unit, e.g. "
                                                "1.38,1.2. Default: 1.38."),
        QStringLiteral("ratio"));
    const QCommandLineOption noise(
        QStringLiteral("noise"),
        QCoreApplication::translate("qdv2-sim", "Standard deviation of the Gaussian noise on "
                                                "each flow time, seconds. Default: 0.05."),
        QStringLiteral("seconds"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QCoreApplication::translate("qdv2-sim", "Seed of the noise, for repeatable times. "
                                                "Default: a random seed."),
        QStringLiteral("n"));
    const QCommandLineOption speed(
        {QStringLiteral("s"), QStringLiteral("speed")},
        QCoreApplication::translate("qdv2-sim", "Run this many times faster than the real "
                                                "instrument, e.g. 50. Default: 1."),
        QStringLiteral("factor"));
    const QCommandLineOption faultStatus(
        QStringLiteral("fault-status"),
        QCoreApplication::translate(
            "qdv2-sim", "Send this status byte once in every run, while the liquid is lifted, "
                        "e.g. 0x19 (fault: upper light path)."),
        QStringLiteral("byte"));
    const QCommandLineOption splitFrames(
        QStringLiteral("split-frames"),
        QCoreApplication::translate(
            "qdv2-sim", "Send every unit frame in two parts 500 ms apart, so that the host "
                        "receives two blocks and can use neither."));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QCoreApplication::translate(
            "qdv2-sim", "Send a garbage block of its own in every run: 55 AA followed by a "
                        "status frame (code 9) that the host must not find."));
    const QCommandLineOption badCount(
        QStringLiteral("bad-count"),
        QCoreApplication::translate(
            "qdv2-sim", "Force the result frame's count byte to N (0..255, e.g. 6 or 128), "
                        "followed by N times."),
        QStringLiteral("n"));
    const QCommandLineOption verbose(
        {QStringLiteral("v"), QStringLiteral("verbose")},
        QCoreApplication::translate("qdv2-sim", "Log every command taken and every write "
                                                "on standard error."));
    // The parser knows only what is registered here. A new option must be added to this list as
    // well, or it is rejected as unknown.
    parser.addOptions({device, link, absent, presenceAfter, ackAfter, blank, ratio, noise, seed,
                       speed, faultStatus, splitFrames, garbage, badCount, verbose});

    // Fails on an unknown option or a missing value, even when --help is also given.
    if (!parser.parse(arguments)) {
        text = parser.errorText();
        return Error;
    }
    // Comes before the value checks, so `--speed x --help` still prints the help.
    if (parser.isSet(help)) {
        text = parser.helpText();
        return Help;
    }
    // Also catches a list typed with a space: `--ratio 1.38, 1.2` reaches the program as the value
    // "1.38," and a stray argument "1.2".
    if (!parser.positionalArguments().isEmpty()) {
        text = QCoreApplication::translate("qdv2-sim", "Unexpected argument: %1")
                   .arg(parser.positionalArguments().first());
        return Error;
    }
    // Returns `Error` itself, so that a failed check can set the message and leave `parse` in one
    // statement.
    const auto fail = [&text](const QCommandLineOption& option, const QString& value) {
        text = QCoreApplication::translate("qdv2-sim", "Invalid value for --%1: %2")
                   .arg(option.names().last(), value);
        return Error;
    };

    // value() is empty for an option that was not given, which is how the caller tells that a
    // pseudo-terminal or no link is wanted.
    m_device = parser.value(device);
    m_link = parser.value(link);
    if (!m_device.isEmpty() && !m_link.isEmpty()) {
        text = QCoreApplication::translate(
            "qdv2-sim", "--link makes a name for a pseudo-terminal; it cannot go with "
                        "--device.");
        return Error;
    }
    m_verbose = parser.isSet(verbose);
    // Values are written straight into the member, so a failure further down leaves the earlier
    // ones changed.
    SimSettings& s = m_settings;
    // The isSet test comes first in each of these conditions, so the helper does not run, and
    // cannot overwrite the default, unless the option was given.
    if (parser.isSet(absent) && !parseUnitList(parser.value(absent), s.m_absent))
        return fail(absent, parser.value(absent));
    if (parser.isSet(presenceAfter) && !parseCount(parser.value(presenceAfter), s.m_presenceAfter))
        return fail(presenceAfter, parser.value(presenceAfter));
    if (parser.isSet(ackAfter) && !parseCount(parser.value(ackAfter), s.m_ackAfter))
        return fail(ackAfter, parser.value(ackAfter));
    if (parser.isSet(blank) && !parsePositiveList(parser.value(blank), s.m_dBlankTime))
        return fail(blank, parser.value(blank));
    if (parser.isSet(ratio) && !parsePositiveList(parser.value(ratio), s.m_dRatio))
        return fail(ratio, parser.value(ratio));
    if (parser.isSet(noise)) {
        bool ok = false;
        s.m_dNoise = parser.value(noise).toDouble(&ok);
        // Zero is allowed here, unlike in the lists, and gives exact flow times. NaN needs the
        // isfinite test because it is not below zero either.
        if (!ok || !std::isfinite(s.m_dNoise) || s.m_dNoise < 0)
            return fail(noise, parser.value(noise));
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // The assignment engages the optional, so a seed of 0 is a fixed seed like any other and
        // differs from giving none.
        s.m_seed = parser.value(seed).toULongLong(&ok, 10);
        if (!ok)
            return fail(seed, parser.value(seed));
    }
    if (parser.isSet(speed)) {
        bool ok = false;
        s.m_dSpeed = parser.value(speed).toDouble(&ok);
        // Run times are divided by this factor, so zero cannot be accepted. A factor below 1 is
        // valid and slows the run: at 0.5 a 138 s flow time takes 276 s, at 50 it takes 2.76 s.
        if (!ok || !std::isfinite(s.m_dSpeed) || s.m_dSpeed <= 0)
            return fail(speed, parser.value(speed));
    }
    if (parser.isSet(faultStatus)) {
        // Parsed into a local first, so the optional is engaged only by a valid byte. A given 0 is
        // then still distinct from no fault status at all.
        std::uint8_t byte = 0;
        if (!parseByte(parser.value(faultStatus), byte))
            return fail(faultStatus, parser.value(faultStatus));
        s.m_faultStatus = byte;
    }
    // Flags carry no value, so being set is the whole setting and no check is needed.
    s.m_splitFrames = parser.isSet(splitFrames);
    s.m_garbage = parser.isSet(garbage);
    if (parser.isSet(badCount)) {
        // Accepts 128 and 0x80 alike, and 0 forces a count of zero instead of turning the option
        // off.
        std::uint8_t byte = 0;
        if (!parseByte(parser.value(badCount), byte))
            return fail(badCount, parser.value(badCount));
        s.m_badCount = byte;
    }
    return Run;
}
