// The window tests' entry: the application set up once for the whole run.
#include <gtest/gtest.h>

#include "WindowDriver.h"

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    driver::StartApplication(argc, argv);
    return RUN_ALL_TESTS();
}
