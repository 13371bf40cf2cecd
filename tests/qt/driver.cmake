# The behaviour tests on the Qt back end, on Qt's offscreen platform set here through the
# environment, so that the same tests also run on a real display (under Xvfb, say).
find_package(Qt6 REQUIRED COMPONENTS Test Widgets)

set(window_test_environment
    "QT_QPA_PLATFORM=offscreen"
    # Files without a mark are read and saved in the locale's character set: fix it.
    "LC_ALL=C.UTF-8"
    # Leaks inside the system's font and graphics libraries are not ours to fix.
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/../window-lsan.supp:print_suppressions=0")

add_library(window_test_driver STATIC
    ${CMAKE_CURRENT_LIST_DIR}/QtWindowDriver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtLinkCatcher.cpp)
target_link_libraries(window_test_driver PUBLIC window_test_support Qt6::Test Qt6::Widgets)
target_include_directories(window_test_driver PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/qt)
set_target_properties(window_test_driver PROPERTIES AUTOMOC ON)

# The behaviour tests, and what only this back end can check.
foreach(test_name ${window_behaviour_tests} QtBackendTest)
    if(test_name STREQUAL "QtBackendTest")
        set(test_source ${CMAKE_CURRENT_LIST_DIR}/QtBackendTest.cpp)
    else()
        set(test_source ${CMAKE_CURRENT_SOURCE_DIR}/${test_name}.cpp)
    endif()
    add_executable(${test_name} ${test_source} ${CMAKE_CURRENT_LIST_DIR}/QtWindowTestMain.cpp)
    target_link_libraries(${test_name} PRIVATE window_test_driver)
    target_compile_definitions(${test_name} PRIVATE
        CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}"
        CORVALEN_CONTACT_ADDRESS="${CORVALEN_CONTACT_ADDRESS}")
    # Tests are found in the source, so that listing them needs no display.
    gtest_add_tests(TARGET ${test_name} SOURCES ${test_source} TEST_LIST window_tests)
    set_tests_properties(${window_tests} PROPERTIES
        ENVIRONMENT "${window_test_environment}" TIMEOUT 120 LABELS window)
endforeach()

# Qt's own texts in the user's language: the one test that looks, under a Chinese locale.
add_test(NAME QtBackendTest.TheDialogSpeaksTheUsersLanguage.zh_CN
         COMMAND QtBackendTest --gtest_filter=QtBackendTest.TheDialogSpeaksTheUsersLanguage)
set_tests_properties(QtBackendTest.TheDialogSpeaksTheUsersLanguage.zh_CN PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=zh_CN.UTF-8" TIMEOUT 120 LABELS window)

# A save that falls back to UTF-8 names the character the code page lacks: under a single-byte
# locale, where characters beyond Latin-1 are among them.
add_test(NAME CommandTest.ASaveOutsideTheCodePageSaysWhatItWrote.en_US.ISO-8859-1
         COMMAND WindowCommandsTest --gtest_filter=CommandTest.ASaveOutsideTheCodePageSaysWhatItWrote)
set_tests_properties(CommandTest.ASaveOutsideTheCodePageSaysWhatItWrote.en_US.ISO-8859-1
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=en_US.ISO-8859-1" TIMEOUT 120
    LABELS window)

# The layout at display scales of 150 % and 200 %: Qt scales the whole window, the rules hold in
# its device-independent pixels, and the glyphs are the ones drawn at twice the size.
foreach(scale 1.5 2)
    add_test(NAME WindowLayoutTest.scale${scale} COMMAND WindowLayoutTest)
    add_test(NAME QtBackendTest.GlyphsAreDrawnForTheScreensScale.scale${scale}
             COMMAND QtBackendTest --gtest_filter=QtBackendTest.GlyphsAreDrawnForTheScreensScale)
    set_tests_properties(WindowLayoutTest.scale${scale}
                         QtBackendTest.GlyphsAreDrawnForTheScreensScale.scale${scale} PROPERTIES
        ENVIRONMENT "${window_test_environment};QT_SCALE_FACTOR=${scale}" TIMEOUT 120
        LABELS window)
endforeach()

# Draws the window with a form file loaded and decoded, for the README (not a test):
#     xvfb-run -s "-screen 0 1280x800x24" build/tests/window_screenshot docs/screenshot.png
add_executable(window_screenshot ${CMAKE_CURRENT_LIST_DIR}/WindowScreenshot.cpp)
target_link_libraries(window_screenshot PRIVATE mainwindow Qt6::Test)
target_include_directories(window_screenshot PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/qt)
target_compile_definitions(window_screenshot PRIVATE CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}")
