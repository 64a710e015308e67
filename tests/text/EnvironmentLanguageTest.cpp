// On Linux the language follows LC_ALL, LC_MESSAGES and LANG, the first one
// set, unless the profile names one.
#include "core/text/Language.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {
// The fixture keeps the process's own locale out of the cases: it saves the three variables before
// the test and writes them back afterwards, because the environment outlives a test and later ones
// in the same program read it.
class EnvironmentLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
            m_saved.emplace_back(variable, qgetenv(variable));
    }
    void TearDown() override {
        for (const auto& [variable, value] : m_saved)
            qputenv(variable, value);
    }
    // All three variables are set at every call, so nothing from the case before shows through; an
    // empty string counts as not set.
    static void setEnvironment(const char* all, const char* messages, const char* lang) {
        qputenv("LC_ALL", all);
        qputenv("LC_MESSAGES", messages);
        qputenv("LANG", lang);
    }

    std::vector<std::pair<const char*, QByteArray>> m_saved;
};
} // namespace

TEST_F(EnvironmentLanguage, TheFirstVariableSetWinsAndTheProfileOverridesIt) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        Language language;
    } cases[] = {
        {"", "", "en_US.UTF-8", Language::English},
        {"", "zh_CN.UTF-8", "en_US.UTF-8", Language::Chinese},
        {"C", "en_US.UTF-8", "en_US.UTF-8", Language::Chinese},
        {"en_GB.UTF-8", "", "C", Language::English},
        {"", "", "", Language::Chinese},
    };
    for (const auto& c : cases) {
        setEnvironment(c.all, c.messages, c.lang);
        EXPECT_EQ(chosenLanguage({}), c.language) << c.all << '|' << c.messages << '|' << c.lang;
    }
    // en_US tells the next two calls apart: "zh_CN" must beat it, while "fr" names no known
    // language and falls back to it.
    setEnvironment("", "", "en_US.UTF-8");
    EXPECT_EQ(chosenLanguage(QStringLiteral("zh_CN")), Language::Chinese);
    EXPECT_EQ(chosenLanguage(QStringLiteral("fr")), Language::English);
    // C would give Chinese, so English can come from the profile alone.
    setEnvironment("", "", "C");
    EXPECT_EQ(chosenLanguage(QStringLiteral("en")), Language::English);
}
