// Test entry point: every test program runs with a QApplication on the
// offscreen platform, so widget, timer and signal tests need no display.
#include "core/platform/SystemLanguage.h"
#include "core/text/Language.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // The language the environment asks for (the test command runs the
    // programs in Chinese, and some of them again in English).
    installLanguage(languageOfLocale(systemLanguageName()));
    return RUN_ALL_TESTS();
}
