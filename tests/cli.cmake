# corvalen-cli: the tool's library with its streams in strings, and (on POSIX) the built
# program run as a process, with git.
add_executable(CliToolTest CliToolTest.cpp)
target_link_libraries(CliToolTest PRIVATE cli_core GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(CliToolTest PRIVATE CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}"
                                               CORVALEN_VERSION="${PROJECT_VERSION}")
# Files without a mark are read and written in the locale's character set: fix it to UTF-8.
gtest_discover_tests(CliToolTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")

add_executable(ConversionEngineTest ConversionEngineTest.cpp)
target_link_libraries(ConversionEngineTest PRIVATE cli_core GTest::gtest GTest::gmock
                                                   GTest::gtest_main)
gtest_discover_tests(ConversionEngineTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")

if(NOT WIN32)
    # Preloaded into the tool to stand for a file system without unnamed files; it wraps open(),
    # which the fortified headers would define, and is preloaded before any sanitizer's runtime.
    add_library(no_unnamed_files MODULE NoUnnamedFiles.cpp)
    target_compile_options(no_unnamed_files PRIVATE -U_FORTIFY_SOURCE -fno-sanitize=all)
    target_link_options(no_unnamed_files PRIVATE -fno-sanitize=all)

    add_executable(CliProcessTest CliProcessTest.cpp)
    target_link_libraries(CliProcessTest PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(CliProcessTest PRIVATE
        CORVALEN_CLI_PATH="$<TARGET_FILE:corvalen-cli>"
        CORVALEN_NO_UNNAMED_FILES="$<TARGET_FILE:no_unnamed_files>")
    add_dependencies(CliProcessTest corvalen-cli no_unnamed_files)
    gtest_discover_tests(CliProcessTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
endif()

add_executable(FormStringsTest FormStringsTest.cpp)
target_link_libraries(FormStringsTest PRIVATE cli_core GTest::gtest GTest::gmock GTest::gtest_main)
gtest_discover_tests(FormStringsTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
