# Tests on the real window with real widgets. They run on Qt's offscreen platform, set here
# through the environment, so the same tests also run on a real display (under Xvfb, say).
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)

set(window_test_environment
    "QT_QPA_PLATFORM=offscreen"
    # Files without a mark are read and saved in the locale's character set: fix it.
    "LC_ALL=C.UTF-8"
    # Leaks inside the system's font and graphics libraries are not ours to fix.
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/window-lsan.supp:print_suppressions=0")

# Object libraries, linked directly into each test so that every object (the compiled-in
# images too) reaches the executable.
add_library(window_test_support OBJECT WindowTestSupport.cpp WindowTestMain.cpp)
target_link_libraries(window_test_support PUBLIC mainwindow Qt6::Test GTest::gtest)

foreach(test_name WindowPlatformTest WindowLayoutTest WindowCommandsTest)
    add_executable(${test_name} ${CMAKE_CURRENT_SOURCE_DIR}/${test_name}.cpp)
    target_link_libraries(${test_name} PRIVATE mainwindow window_test_support)
    set_target_properties(${test_name} PROPERTIES AUTOMOC ON)
    target_compile_definitions(${test_name} PRIVATE
        CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}"
        CORVALEN_CONTACT_ADDRESS="${CORVALEN_CONTACT_ADDRESS}")
    # Tests are found in the source, so that listing them needs no display.
    gtest_add_tests(TARGET ${test_name} TEST_LIST window_tests)
    set_tests_properties(${window_tests} PROPERTIES
        ENVIRONMENT "${window_test_environment}" TIMEOUT 120 LABELS window)
endforeach()

# Draws the window with a form file loaded and decoded, for the README (not a test):
#     xvfb-run -s "-screen 0 1280x800x24" build/tests/window_screenshot docs/screenshot.png
add_executable(window_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/WindowScreenshot.cpp)
target_link_libraries(window_screenshot PRIVATE mainwindow Qt6::Test)
target_compile_definitions(window_screenshot PRIVATE CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}")
