/*
 * Turns lists of arguments into settings through SimCommandLine and checks the outcome, the stored
 * values and the text meant for the user. The local parse() supplies the program name and hands
 * that text back where a test asks for it. Each parse gets a new SimCommandLine, so no value left
 * by an earlier one can hide a missing default or a missed refusal. Nothing here opens a line or
 * starts a simulator.
 */
#include "SimCommandLine.h"

#include <gtest/gtest.h>

namespace {
// The list is taken by value, so putting the program name in front leaves the caller's list alone.
// A null `text` drops the message.
SimCommandLine::Outcome parse(QStringList args, SimCommandLine& line, QString* text = nullptr) {
    QString t;
    // As in argv, the first element is the program name; without it the first real argument would
    // stand in that place.
    args.prepend(QStringLiteral("qdv2-sim"));
    const auto outcome = line.parse(args, t);
    if (text)
        *text = t;
    return outcome;
}
} // namespace

TEST(SimCommandLine, DefaultsAreAHealthyInstrumentAtRealSpeed) {
    SimCommandLine line;
    // The settings are worth reading only after a successful parse, so a failure ends the test
    // here.
    ASSERT_EQ(parse({}, line), SimCommandLine::Run);
    const SimSettings& s = line.m_settings;
    EXPECT_EQ(s.m_dBlankTime, SimSettings::PerUnit({100, 100, 100, 100, 100, 100}));
    EXPECT_EQ(s.m_dRatio, SimSettings::PerUnit({1.38, 1.38, 1.38, 1.38, 1.38, 1.38}));
    EXPECT_EQ(s.m_dSpeed, 1.0);
    EXPECT_EQ(s.m_ackAfter, 1);
    EXPECT_EQ(s.m_presenceAfter, 1);
    // Zero or false stands for "not asked for" in all five, the seed and the two numeric faults
    // included.
    EXPECT_FALSE(s.m_seed || s.m_faultStatus || s.m_badCount || s.m_splitFrames ||
                 s.m_garbage);
    EXPECT_EQ(s.m_absent, (std::array<bool, 6>{}));
    EXPECT_TRUE(line.m_device.isEmpty());
    EXPECT_TRUE(line.m_link.isEmpty());
}

TEST(SimCommandLine, ReadsEveryOption) {
    SimCommandLine line;
    // All options but --device go in at once, since a device and a link together are refused. The
    // speed and the verbose flag use their short forms, -s and -v.
    ASSERT_EQ(parse({"--link",
                     "/tmp/qdv2",
                     "--absent",
                     "2,5",
                     "--presence-after",
                     "3",
                     "--ack-after",
                     "0",
                     "--blank",
                     "90,95.5",
                     "--ratio",
                     "1.38, 1.2, 1.1",
                     "--noise",
                     "0",
                     "--seed",
                     "42",
                     "-s",
                     "50",
                     "--fault-status",
                     "0x1A",
                     "--split-frames",
                     "--garbage",
                     "--bad-count",
                     "128",
                     "-v"},
                    line),
              SimCommandLine::Run);
    const SimSettings& s = line.m_settings;
    EXPECT_EQ(line.m_link, "/tmp/qdv2");
    // Units count from 1 on the command line and from 0 in the array, so "2,5" sets elements 1 and
    // 4.
    EXPECT_EQ(s.m_absent, (std::array<bool, 6>{false, true, false, false, true, false}));
    EXPECT_EQ(s.m_presenceAfter, 3);
    EXPECT_EQ(s.m_ackAfter, 0);
    // A short list repeats its last value for the remaining units.
    EXPECT_EQ(s.m_dBlankTime, SimSettings::PerUnit({90, 95.5, 95.5, 95.5, 95.5, 95.5}));
    // Spaces after the commas are accepted, and the third value, 1.1, also serves units 4 to 6.
    EXPECT_EQ(s.m_dRatio, SimSettings::PerUnit({1.38, 1.2, 1.1, 1.1, 1.1, 1.1}));
    EXPECT_EQ(s.m_dNoise, 0.0);
    EXPECT_EQ(s.m_seed, 42u);
    EXPECT_EQ(s.m_dSpeed, 50.0);
    EXPECT_EQ(s.m_faultStatus, 0x1A);
    EXPECT_TRUE(s.m_splitFrames);
    EXPECT_TRUE(s.m_garbage);
    EXPECT_EQ(s.m_badCount, 128);
    EXPECT_TRUE(line.m_verbose);

    // Without the 0x prefix the status is read as decimal: "25" gives 25, not 0x25, which would be
    // 37.
    SimCommandLine decimal;
    ASSERT_EQ(parse({"--device", "/dev/ttyUSB0", "--fault-status", "25"}, decimal),
              SimCommandLine::Run);
    EXPECT_EQ(decimal.m_device, "/dev/ttyUSB0");
    EXPECT_EQ(decimal.m_settings.m_faultStatus, 25);
}

TEST(SimCommandLine, RefusesWhatItCannotSimulate) {
    // Several rows sit just outside a limit: seven ratios for six units, units 0 and 7, and 0x100,
    // which is one more than a byte holds. Others break the form, such as the empty item in
    // "100,,90", or are fine alone but not together, like a device with a link.
    const QStringList cases[] = {
        {"--speed", "0"},
        {"--speed", "fast"},
        {"--ratio", "1,1,1,1,1,1,1"},
        {"--ratio", "-1.2"},
        {"--blank", "100,,90"},
        {"--absent", "7"},
        {"--absent", "0"},
        {"--fault-status", "0x100"},
        {"--bad-count", "-1"},
        {"--ack-after", "-2"},
        {"--noise", "-0.1"},
        {"--device", "/dev/ttyS0", "--link", "/tmp/x"},
        {"--no-such-option"},
        {"stray"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        SimCommandLine line;
        QString text;
        EXPECT_EQ(parse(args, line, &text), SimCommandLine::Error);
        // A refusal without a message would leave the user guessing, so the text counts as part of
        // the result.
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST(SimCommandLine, HelpDocumentsEveryOptionAndTheProtocol) {
    SimCommandLine line;
    QString text;
    ASSERT_EQ(parse({"--help"}, line, &text), SimCommandLine::Help);
    // The last four entries are frame layouts rather than options, so the help must go on
    // describing the protocol too. The failing word is printed, and the loop carries on to report
    // every one that is absent.
    for (const char* word : {"--device", "--link", "--absent", "--presence-after", "--ack-after",
                             "--blank", "--ratio", "--noise", "--seed", "--speed", "--fault-status",
                             "--split-frames", "--garbage", "--bad-count", "--verbose",
                             "FF F0 01 00", "FF FE 02 n W M", "FF FE 03 n", "F0 E0 n 03 M"})
        EXPECT_TRUE(text.contains(QLatin1String(word))) << word;
}
