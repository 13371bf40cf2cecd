// The window tests' entry: one QApplication for the whole run, on the platform the
// environment names (offscreen under CTest, or a real display).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
