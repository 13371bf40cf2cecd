# The behaviour tests on the Win32 back end, run under wine without a display (the prefix's
# display driver is wine's null driver; scripts/test-windows.sh sets the prefix up).
add_library(window_test_driver STATIC ${CMAKE_CURRENT_LIST_DIR}/Win32WindowDriver.cpp)
target_link_libraries(window_test_driver PUBLIC window_test_support GTest::gtest)
target_include_directories(window_test_driver PUBLIC ${PROJECT_SOURCE_DIR}/src/platform/win32)
target_compile_definitions(window_test_driver PRIVATE UNICODE _UNICODE NOMINMAX)

# Under wine the tests see this machine's folders on drive Z:, with the system's separators.
if(CMAKE_CROSSCOMPILING)
    get_filename_component(corpus_for_tests "${CORVALEN_CORPUS}" REALPATH)
    string(REPLACE "/" "\\\\" corpus_for_tests "Z:${corpus_for_tests}")
else()
    set(corpus_for_tests "${CORVALEN_CORPUS}")
endif()

# Each test program carries the program's icon and manifest, so that it gets the same common
# controls (version 6) as corvalen.exe. One CTest test per program: starting a wine process
# costs more than most of its cases.
foreach(test_name ${window_behaviour_tests} Win32BackendTest)
    if(test_name STREQUAL "Win32BackendTest")
        set(test_source ${CMAKE_CURRENT_LIST_DIR}/Win32BackendTest.cpp)
    else()
        set(test_source ${CMAKE_CURRENT_SOURCE_DIR}/${test_name}.cpp)
    endif()
    add_executable(${test_name} ${test_source} ${CMAKE_CURRENT_LIST_DIR}/Win32WindowTestMain.cpp
                                ${PROJECT_SOURCE_DIR}/src/resources/corvalen.rc)
    target_link_libraries(${test_name} PRIVATE window_test_driver)
    target_compile_definitions(${test_name} PRIVATE
        UNICODE _UNICODE NOMINMAX
        CORVALEN_CORPUS_DIR="${corpus_for_tests}"
        CORVALEN_CONTACT_ADDRESS="${CORVALEN_CONTACT_ADDRESS}")
    add_test(NAME ${test_name} COMMAND ${test_name})
    # Files without a mark are read and saved in the ANSI code page that the locale gives. One
    # window test at a time: the programs of one wine server share one desktop, and one that
    # shows its window takes the activation and the focus from another.
    set_tests_properties(${test_name} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 300 LABELS window RESOURCE_LOCK wine_desktop)
endforeach()

# The window's program itself, which one test starts with files named on its command line.
if(TARGET corvalen)
    if(CMAKE_CROSSCOMPILING)
        set(window_exe_drive "Z:")
    endif()
    target_compile_definitions(Win32BackendTest PRIVATE
        CORVALEN_WINDOW_EXE="${window_exe_drive}$<TARGET_FILE:corvalen>")
    add_dependencies(Win32BackendTest corvalen)
endif()

# The window at the system densities of 100, 150 and 200 %: one program, run once for each; it
# sets the density in the prefix for a child run of itself and puts it back, so it holds the
# desktop's lock like the other window tests.
add_executable(Win32DpiTest ${CMAKE_CURRENT_LIST_DIR}/Win32DpiTest.cpp
                            ${PROJECT_SOURCE_DIR}/src/resources/corvalen.rc)
target_link_libraries(Win32DpiTest PRIVATE window_test_driver)
target_compile_definitions(Win32DpiTest PRIVATE UNICODE _UNICODE NOMINMAX)
foreach(dpi 96 144 192)
    add_test(NAME Win32DpiTest.${dpi} COMMAND Win32DpiTest --system-dpi=${dpi})
    set_tests_properties(Win32DpiTest.${dpi} PROPERTIES
        ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 300 LABELS window RESOURCE_LOCK wine_desktop)
endforeach()

# The benchmarks of the window on Windows (bench/win32/bench-windows.sh configures with this).
option(CORVALEN_WIN32_BENCH "Build the window's benchmarks for Windows" OFF)
if(CORVALEN_WIN32_BENCH)
    include(${PROJECT_SOURCE_DIR}/bench/win32/bench.cmake)
endif()
