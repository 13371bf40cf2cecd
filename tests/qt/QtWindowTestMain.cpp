// The window tests' entry: one application for the whole run, on the platform the environment
// names (offscreen under CTest, or a real display).
#include <gtest/gtest.h>

#include "Application.h"
#include "WindowDriver.h"

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    driver::StartApplication(argc, argv);
    const int result = RUN_ALL_TESTS();
    FinalizeApplication();
    return result;
}
