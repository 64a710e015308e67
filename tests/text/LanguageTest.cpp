// Which language the programs speak, and the switch between the two.
#include "core/text/Language.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Restores the language installed before.
class LanguageTest : public ::testing::Test {
protected:
    // The installed language belongs to the whole process, so a test that switches it would change
    // the texts later tests see; TearDown runs even after a failed ASSERT.
    void SetUp() override { m_installed = installedLanguage(); }
    void TearDown() override { installLanguage(m_installed); }

    Language m_installed = Language::Chinese;
};
} // namespace

// The language part must be exactly "en" in either case, ended by the end of the text or by one of
// _ - . @, so "EN_us.utf8" is English and "eng" is not. Other locales, C and the empty one
// included, mean Chinese.
TEST_F(LanguageTest, EnglishOnlyWhenTheLocaleIsEnglish) {
    const struct {
        const char* locale;
        Language language;
    } cases[] = {
        {"en_US.UTF-8", Language::English}, {"en_GB", Language::English},
        {"en", Language::English},          {"en-US", Language::English},
        {"en@euro", Language::English},     {"EN_us.utf8", Language::English},
        {"zh_CN.UTF-8", Language::Chinese}, {"zh_TW", Language::Chinese},
        {"de_DE.UTF-8", Language::Chinese}, {"C", Language::Chinese},
        {"C.UTF-8", Language::Chinese},     {"POSIX", Language::Chinese},
        {"", Language::Chinese},            {"eng", Language::Chinese},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageOfLocale(QString::fromLatin1(c.locale)), c.language) << c.locale;
}

// The environment stays as the test run set it: it can agree with at most one of the two profile
// values, so the other has to override it.
TEST_F(LanguageTest, TheProfileOverridesTheEnvironment) {
    EXPECT_EQ(chosenLanguage(QStringLiteral("zh_CN")), Language::Chinese);
    EXPECT_EQ(chosenLanguage(QStringLiteral("en")), Language::English);
    EXPECT_EQ(languageKeyValue(Language::English), QStringLiteral("en"));
    EXPECT_EQ(languageKeyValue(Language::Chinese), QStringLiteral("zh_CN"));
    // Profile values match exactly: "EN" is refused here, although a locale may be written in
    // capitals.
    for (const char* unknown : {"", "fr", "EN", "english"})
        EXPECT_EQ(languageFromKeyValue(QString::fromLatin1(unknown)), std::nullopt) << unknown;
}

TEST_F(LanguageTest, InstallingSwitchesTheTextsBothWays) {
    // A lambda, so that each call looks the text up anew. The source text is the Chinese one,
    // which is what must come back once English is uninstalled.
    const auto text = [] {
        return QCoreApplication::translate("ChartCanvas", "图表组件 %1 无法加载：%2");
    };
    ASSERT_TRUE(installLanguage(Language::English));
    EXPECT_EQ(installedLanguage(), Language::English);
    EXPECT_EQ(text(), QStringLiteral("The chart component %1 could not be loaded: %2"));
    installLanguage(Language::Chinese);
    EXPECT_EQ(installedLanguage(), Language::Chinese);
    EXPECT_EQ(text(), QStringLiteral("图表组件 %1 无法加载：%2"));
}

TEST_F(LanguageTest, WindowsShowDatesInTheLanguagesWay) {
    const QDateTime when(QDate(2026, 3, 4), QTime(15, 6));
    installLanguage(Language::Chinese);
    EXPECT_EQ(shownDateTime(when, QStringLiteral("yyyy-MM-dd hh:mm")),
              QStringLiteral("2026-03-04 15:06"));
    installLanguage(Language::English);
    const QString english = shownDateTime(when, QStringLiteral("yyyy-MM-dd hh:mm"));
    // Only the minutes are checked, since an English format may write the hour as 15 or as 3 PM.
    EXPECT_TRUE(english.contains(QStringLiteral(":06"))) << english.toStdString();
    EXPECT_FALSE(english.contains(QStringLiteral("2026-03-04"))) << english.toStdString();
    EXPECT_FALSE(shownDate(when.date(), QStringLiteral("yyyy-MM-dd")).contains(QLatin1Char('-')));
}
