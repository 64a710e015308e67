// How the lab view reads what a request asks: its query, its filters, its
// language, its token and its path.
#include "lab/LabQuery.h"

#include <gtest/gtest.h>

// An empty string is a valid query with no pairs, yet an empty piece beside an & is refused, so ""
// passes where "a=1&" fails. Likewise a name may have an empty value, as in "tube=", but a value
// may not lack its name.
TEST(LabQuery, RefusesMalformedQueries) {
    struct Case {
        const char* raw;
        bool ok;
    };
    const Case cases[] = {
        {"", true},
        {"unit=1&mode=sample", true},
        {"sample=a+b&tube=%30%30%38", true},
        {"tube=", true},
        {"a", false},          // no '='
        {"=1", false},         // no name
        {"a=1&&b=2", false},   // an empty piece
        {"a=1&", false},       // an empty piece at the end
        {"a=%zz", false},      // not a hex escape
        {"a=%4", false},       // cut short
        {"a=%", false},        // cut short
        {"a=%FF%FE", false},   // not UTF-8
        {"a=%00", false},      // a control character
        {"a=1&a=2", false},    // given twice
        {"a=%E6%A8%BE", true}, // 樾
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts with an empty message; one left over
        // from an earlier refusal would satisfy the check below.
        QString error;
        const auto query = LabQuery::parse(QByteArray(c.raw), &error);
        EXPECT_EQ(query.has_value(), c.ok) << c.raw << " " << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty()) << c.raw;
        }
    }
    QString error;
    // The + decodes to a space, %30%30%38 to the digits 008 with the leading zeros kept because
    // values stay text, and the three bytes E6 A8 BE to a single character.
    const auto query = LabQuery::parse("sample=a+b&tube=%30%30%38&x=%E6%A8%BE", &error);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->value(QStringLiteral("sample")), QStringLiteral("a b"));
    EXPECT_EQ(query->value(QStringLiteral("tube")), QStringLiteral("008"));
    EXPECT_EQ(query->value(QStringLiteral("x")), QStringLiteral("樾"));
}

TEST(LabQuery, TakesTheExportFiltersAndRefusesTheRest) {
    // Chains the two steps a request goes through. Either one can refuse, and whichever does
    // writes its reason into the same error string.
    const auto filterOf = [](const char* raw, QString* error) -> std::optional<RunFilter> {
        const auto query = LabQuery::parse(QByteArray(raw), error);
        return query ? runFilterFromQuery(*query, {}, 100, error) : std::nullopt;
    };
    QString error;
    const auto filter =
        filterOf("from=2024-05-01&to=2024-05-31&tube=008&sample=12&unit=3&mode=blank&failed=1"
                 "&review=approved&limit=5&offset=10",
                 &error);
    ASSERT_TRUE(filter) << error.toStdString();
    EXPECT_EQ(filter->from, QDate(2024, 5, 1));
    EXPECT_EQ(filter->to, QDate(2024, 5, 31));
    EXPECT_EQ(filter->tube, QStringLiteral("008"));
    EXPECT_EQ(filter->sample, QStringLiteral("12"));
    // The unit stays one-based as typed; it is not turned into a slot number.
    EXPECT_EQ(filter->unit, 3);
    EXPECT_EQ(filter->mode, QStringLiteral("blank"));
    EXPECT_TRUE(filter->failedChecksOnly);
    EXPECT_EQ(filter->reviewState, QStringLiteral("approved"));
    EXPECT_EQ(filter->limit, 5);
    EXPECT_EQ(filter->offset, 10);
    // The query says nothing about order, so this comes from the conversion itself.
    EXPECT_TRUE(filter->newestFirst);

    // Each entry breaks one rule. A sign before a number and a month without its leading zero are
    // refused although lenient conversions would take them, a range may not end before it starts,
    // and unknown names such as colour are refused rather than ignored.
    for (const char* bad :
         {"unit=0", "unit=7", "unit=x", "unit=+1", "from=2024-13-01", "from=2024-5-1",
          "from=2024-05-02&to=2024-05-01", "mode=both", "failed=yes", "review=maybe", "limit=0",
          "limit=1001", "offset=-1", "colour=red", "format=csv"}) {
        // The string is shared by all the cases, so an old message has to go before the next
        // refusal is checked.
        error.clear();
        EXPECT_FALSE(filterOf(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(LabQuery, ResultChartNeedsOneOfSampleAndPrefix) {
    const auto optionsOf = [](const char* raw, QString* error) {
        const auto query = LabQuery::parse(QByteArray(raw), error);
        return query ? resultChartFromQuery(*query, error) : std::nullopt;
    };
    QString error;
    EXPECT_TRUE(optionsOf("sample=00000012", &error));
    const auto options =
        optionsOf("prefix=0000&baseline_from=2024-01-01&baseline_to=2024-02-01", &error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->baselineTo, QDate(2024, 2, 1));
    // The empty query parses, so its refusal comes from the second step, which wants a sample or a
    // prefix but not both.
    for (const char* bad :
         {"", "sample=1&prefix=2", "prefix=1&baseline_from=2024-02-02&baseline_to=2024-02-01",
          "prefix=1&baseline_to=yesterday"})
        EXPECT_FALSE(optionsOf(bad, &error)) << bad;
}

TEST(LabQuery, FollowsTheBrowsersFirstLanguage) {
    // Weight beats position: zh at 0.5 loses to en-US at 0.8. A preferred language that is neither
    // of the two gives Chinese even when English follows with a lower weight, and "eng" does not
    // count as a form of "en".
    const std::pair<const char*, Language> cases[] = {
        {"", Language::Chinese},
        {"en", Language::English},
        {"en-GB,en;q=0.9", Language::English},
        {"zh-CN,zh;q=0.9,en;q=0.8", Language::Chinese},
        {"de-DE,en;q=0.5", Language::Chinese},
        {"zh;q=0.5,en-US;q=0.8", Language::English},
        {"en;q=0,zh", Language::Chinese},
        {"eng", Language::Chinese},
    };
    for (const auto& [header, language] : cases)
        EXPECT_EQ(languageOfAcceptLanguage(header), language) << header;
}

TEST(LabQuery, FindsCookiesAndComparesSecrets) {
    EXPECT_EQ(cookieValue("a=1; zelv_lab_token=abc; b=2", "zelv_lab_token"), QByteArray("abc"));
    // The cookie's name has to match whole; finding it as the tail of a longer name is not enough.
    EXPECT_FALSE(cookieValue("xzelv_lab_token=abc", "zelv_lab_token"));
    EXPECT_FALSE(cookieValue("", "zelv_lab_token"));
    EXPECT_TRUE(sameSecret("0123456789abcdef", "0123456789abcdef"));
    EXPECT_FALSE(sameSecret("0123456789abcdef", "0123456789abcdeg"));
    EXPECT_FALSE(sameSecret("0123456789abcdef", "0123456789abcde"));
    EXPECT_FALSE(sameSecret("", "x"));
}

TEST(LabQuery, SeesPathsThatClimb) {
    // A backslash is enough on its own, as "/a\b" shows, and so is a single-dot segment.
    for (const char* path :
         {"/..", "/../etc/passwd", "/lab.css/..", "/a/./b", "/..\\win.ini", "/a\\b"})
        EXPECT_TRUE(pathClimbs(QString::fromUtf8(path))) << path;
    // Dots count only when they make up a whole segment of one or two, so "..." and "a..b" are
    // ordinary names.
    for (const char* path : {"/", "/lab.css", "/api/runs/abc-1", "/...", "/a..b"})
        EXPECT_FALSE(pathClimbs(QString::fromUtf8(path))) << path;
}
