// Entry point of the core's test programs: a QCoreApplication only, so that
// nothing here can lean on a display or on the windows' libraries.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
