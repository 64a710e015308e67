// Entry point of the core's test programs: a QCoreApplication only, so that
// nothing here can lean on a display or on the windows' libraries.
#include "core/platform/SystemLanguage.h"
#include "core/text/Language.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // The language the environment asks for, as the programs take it.
    installLanguage(languageOfLocale(systemLanguageName()));
    return RUN_ALL_TESTS();
}
