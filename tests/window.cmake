# Tests on the real window. The behaviour tests are written once, against the form and the
# window driver (WindowDriver.h), and run on this platform's back end through its driver.
set(window_behaviour_tests WindowLayoutTest WindowCommandsTest WindowPaneTest WindowReadingTest)

# What needs no back end: the form description, the glyphs, alignment, the error box's texts.
add_executable(FormDescriptionTest ${CMAKE_CURRENT_SOURCE_DIR}/FormDescriptionTest.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/MessageBoxesTest.cpp)
target_link_libraries(FormDescriptionTest PRIVATE platform GTest::gtest_main)
target_compile_definitions(FormDescriptionTest PRIVATE
    CORVALEN_FORM_DESCRIPTION="${PROJECT_SOURCE_DIR}/src/Unit1.dfm")
gtest_discover_tests(FormDescriptionTest)

# The shared helpers of the behaviour tests.
add_library(window_test_support STATIC ${CMAKE_CURRENT_SOURCE_DIR}/WindowTestSupport.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/WindowDriver.cpp)
target_include_directories(window_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(window_test_support PUBLIC mainwindow GTest::gtest)

if(WIN32)
    include(${CMAKE_CURRENT_SOURCE_DIR}/win32/driver.cmake)
else()
    include(${CMAKE_CURRENT_SOURCE_DIR}/qt/driver.cmake)
endif()
