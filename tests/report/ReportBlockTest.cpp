// The report blocks to the byte and the report file names: the same bytes on
// every platform.
#include "ReportCases.h"

#include <ctime>

namespace {
// Result times are printed and turned into file names in local time, so the expected texts hold
// only in a fixed zone. googletest runs this SetUp before the first test, not before each one, so
// a test that changes TZ has to put UTC back itself.
class UtcEnvironment : public testing::Environment {
public:
    void SetUp() override {
        qputenv("TZ", "UTC");
        // The C library may keep the zone it has already read; tzset makes it read TZ again.
        tzset();
    }
};
// Initialising this constant registers the environment before main runs the tests. googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const kUtc = testing::AddGlobalTestEnvironment(new UtcEnvironment);
} // namespace

// The example of a sample block: method 1, COM1, unit 3, tube 7, sample 12.
TEST(ReportBlock, SampleExample) {
    // Fields not named keep the defaults of RunCase, which show up in the expected text as a blank
    // time of 100.00 s, a weight of 0.1250 g and the date. The average is (137.5 + 138.0 + 138.5)
    // / 3 = 138.00.
    RunCase run{.port = 1, .unit = 3, .tube = 7, .sample = 12, .times = {137.5f, 138.0f, 138.5f}};
    // The capitalised names are string literals that join with their neighbours, so spaces and
    // colons belong to the comparison. Tube numbers are padded with zeros to three digits and
    // sample numbers to eight. The block opens with a line break and closes with two empty lines,
    // which keep blocks apart when they follow one another.
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2024-05-08 09:30\r\n"
                                          "   " TONG_DAO_HAO "  : COM1- 3" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 007\r\n"
                                          "   " YANG_PIN_HAO "  : 00000012\r\n"
                                          "   " CE_SHI_CI_SHU ": 3\r\n"
                                          "   " KONG_BAI_SHI_JIAN ": 100.00s\r\n"
                                          "   " YANG_PIN_ZHONG_LIANG ": 0.1250g\r\n"
                                          "    1------  137.50s\r\n"
                                          "    2------  138.00s\r\n"
                                          "    3------  138.50s\r\n"
                                          "   " PING_JUN_SHI_JIAN ": 138.00s\r\n"
                                          "   " TE_XING_NIAN_DU ": 0.6793(dl/g)\r\n"
                                          "\r\n"
                                          "\r\n"));
}

// Method 4 puts three figures after the average instead of the single dl/g line. The first agrees
// with (180 / 100 - 1) / 0.005 = 160.00 mL/g, the 0.5 g being taken per 100 mL.
TEST(ReportBlock, PvcBlock) {
    RunCase run{.method = 4,
                .port = 2,
                .unit = 6,
                .tube = 123,
                .sample = 20240508,
                .weight = 0.5f,
                .times = {180.0f},
                .at = utc(2024, 12, 31, 23, 59)};
    // The K figure has five characters and gets one more space in front, as its field is six wide;
    // 1634.19 needs seven and simply runs longer. The sample number fills its eight digits, so no
    // zeros are added.
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2024-12-31 23:59\r\n"
                                          "   " TONG_DAO_HAO "  : COM2- 6" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 123\r\n"
                                          "   " YANG_PIN_HAO "  : 20240508\r\n"
                                          "   " CE_SHI_CI_SHU ": 1\r\n"
                                          "   " KONG_BAI_SHI_JIAN ": 100.00s\r\n"
                                          "   " YANG_PIN_ZHONG_LIANG ": 0.5000g\r\n"
                                          "    1------  180.00s\r\n"
                                          "   " PING_JUN_SHI_JIAN ": 180.00s\r\n"
                                          "       " NIAN_SHU ": 160.00(mL/g)\r\n"
                                          "        K" ZHI ":  78.12\r\n"
                                          " " PING_JUN_JU_HE_DU ": 1634.19\r\n"
                                          "\r\n"
                                          "\r\n"));
}

// No sample number, blank time, weight or figure; the method does not matter.
TEST(ReportBlock, BlankBlock) {
    // Sample 77 and method 4 are set on purpose although neither may leave a trace in the block:
    // mode 0 alone decides which lines appear.
    RunCase run{.mode = 0,
                .method = 4,
                .unit = 1,
                .tube = 45,
                .sample = 77,
                .times = {95.5f, 96.0f, 95.75f, 96.25f, 95.5f}};
    // Times below 100 s are padded with a space to six characters, which keeps the decimal points
    // in one column. The average is 479.0 / 5 = 95.80.
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2024-05-08 09:30\r\n"
                                          "   " TONG_DAO_HAO "  : COM1- 1" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 045\r\n"
                                          "   " CE_SHI_CI_SHU ": 5\r\n"
                                          "    1------   95.50s\r\n"
                                          "    2------   96.00s\r\n"
                                          "    3------   95.75s\r\n"
                                          "    4------   96.25s\r\n"
                                          "    5------   95.50s\r\n"
                                          "   " PING_JUN_SHI_JIAN ":  95.80s\r\n"
                                          "\r\n"
                                          "\r\n"));
}

// Count 0: no timed-run rows, and the average 0/0 prints as "nan" in its
// six-character field, as does the figure computed from it.
TEST(ReportBlock, ResultWithoutTimes) {
    RunCase run{.unit = 2, .tube = 7, .sample = 3, .times = {}};
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2024-05-08 09:30\r\n"
                                          "   " TONG_DAO_HAO "  : COM1- 2" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 007\r\n"
                                          "   " YANG_PIN_HAO "  : 00000003\r\n"
                                          "   " CE_SHI_CI_SHU ": 0\r\n"
                                          "   " KONG_BAI_SHI_JIAN ": 100.00s\r\n"
                                          "   " YANG_PIN_ZHONG_LIANG ": 0.1250g\r\n"
                                          "   " PING_JUN_SHI_JIAN ":    nans\r\n"
                                          "   " TE_XING_NIAN_DU ":    nan(dl/g)\r\n"
                                          "\r\n"
                                          "\r\n"));
    // The same empty result as a blank run: the count and the nan average stay, while the second
    // nan goes with the figure's line.
    run.mode = 0;
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2024-05-08 09:30\r\n"
                                          "   " TONG_DAO_HAO "  : COM1- 2" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 007\r\n"
                                          "   " CE_SHI_CI_SHU ": 0\r\n"
                                          "   " PING_JUN_SHI_JIAN ":    nans\r\n"
                                          "\r\n"
                                          "\r\n"));
}

// Values of 1000 s or more widen their fields.
TEST(ReportBlock, TimesOfAThousandSecondsAndMore) {
    // Both times and the blank are about ten times those of the first example. The average is
    // (1380.25 + 1379.75) / 2 = 1380.00, and 1380 / 1000 is the same ratio as 138 / 100, so with
    // the same weight the figure must again be 0.6793.
    RunCase run{.port = 2,
                .unit = 5,
                .tube = 999,
                .sample = 99999999,
                .blank = 1000.0f,
                .times = {1380.25f, 1379.75f},
                .at = utc(2030, 1, 2, 3, 4)};
    EXPECT_EQ(reportOf(run), commandBytes("\r\n"
                                          "   " CE_DING_SHI_JIAN ": 2030-01-02 03:04\r\n"
                                          "   " TONG_DAO_HAO "  : COM2- 5" DAN_YUAN "\r\n"
                                          "   " NIAN_DU_GUAN_HAO ": 999\r\n"
                                          "   " YANG_PIN_HAO "  : 99999999\r\n"
                                          "   " CE_SHI_CI_SHU ": 2\r\n"
                                          "   " KONG_BAI_SHI_JIAN ": 1000.00s\r\n"
                                          "   " YANG_PIN_ZHONG_LIANG ": 0.1250g\r\n"
                                          "    1------  1380.25s\r\n"
                                          "    2------  1379.75s\r\n"
                                          "   " PING_JUN_SHI_JIAN ": 1380.00s\r\n"
                                          "   " TE_XING_NIAN_DU ": 0.6793(dl/g)\r\n"
                                          "\r\n"
                                          "\r\n"));
}

// Every method but 4, also one outside 1..4, ends with the intrinsic viscosity.
TEST(ReportBlock, MethodsOtherThanPvcEndWithTheIntrinsicViscosity) {
    // 0, 5 and -1 lie outside the known methods. They still get the dl/g line, with the figure
    // 0.0000, so the layout does not depend on a valid method.
    for (int method : {0, 2, 3, 5, -1}) {
        RunCase run{.method = method, .weight = 0.2f, .times = {138.0f}};
        const QByteArray block = reportOf(run);
        // The tail starts with the line break before the average and runs to the end of the block.
        // That proves the figure follows the average directly, with no method 4 lines in between.
        const QByteArray tail =
            QByteArray("\r\n   " PING_JUN_SHI_JIAN ": 138.00s\r\n   " TE_XING_NIAN_DU ": ") +
            (method == 2   ? "0.4207"
             : method == 3 ? "0.6830"
                           : "0.0000") +
            "(dl/g)\r\n\r\n\r\n";
        // On failure the message shows the method and the last 60 bytes, where the difference must
        // lie.
        EXPECT_TRUE(block.endsWith(tail)) << method << ": " << block.right(60).toStdString();
    }
}

TEST(ReportFileName, DailyNameFromTheLocalDateOfTheResult) {
    UnitRecord unit;
    // The last second of the day, so that adding one below lands exactly on midnight.
    unit.m_resultTime = utc(2024, 5, 8, 23, 59, 59);
    EXPECT_EQ(reportFileName(unit), "240508.txt");
    unit.m_resultTime += 1; // a result after midnight goes into the next day's file
    EXPECT_EQ(reportFileName(unit), "240509.txt");
    // Year, month and day each take two digits, so 2009-01-02 keeps its zeros: 090102.
    unit.m_resultTime = utc(2009, 1, 2, 12, 0);
    EXPECT_EQ(reportFileName(unit), "090102.txt");
    // Blank runs share one file with a fixed name; the date no longer matters.
    unit.m_mode = 0;
    EXPECT_EQ(reportFileName(unit), QStringLiteral("空白.txt"));

    // Eight hours east of UTC, 16:30 UTC is already the next day.
    qputenv("TZ", "CST-8");
    tzset();
    // Back from blank mode, otherwise the name would stay the fixed one and show nothing about the
    // zone.
    unit.m_mode = 1;
    unit.m_resultTime = utc(2024, 5, 8, 16, 30);
    EXPECT_EQ(reportFileName(unit), "240509.txt");
    // The printed time moves with the file name: 16:30 plus eight hours is 00:30 on the 9th, so a
    // block and its file agree on the day.
    EXPECT_EQ(reportTimeText(unit.m_resultTime), "2024-05-09 00:30");
    // Restores the zone for the tests that follow. The EXPECT checks above do not leave the
    // function when they fail, so this is reached even then.
    qputenv("TZ", "UTC");
    tzset();
}

// The port is the number at the start of the setting, before the first comma; leading spaces are
// skipped and several digits are read. The result is 0 when the text is empty or does not begin
// with a number, so the 2 in COM2 is not picked up.
TEST(ReportFileName, PortNumberFromTheSetting) {
    EXPECT_EQ(portNumberFromSetting("1,4800,N,8,1"), 1);
    EXPECT_EQ(portNumberFromSetting("2,4800,N,8,1"), 2);
    EXPECT_EQ(portNumberFromSetting(" 12,9600,E,7,2"), 12);
    EXPECT_EQ(portNumberFromSetting(""), 0);
    EXPECT_EQ(portNumberFromSetting("COM2"), 0);
}
