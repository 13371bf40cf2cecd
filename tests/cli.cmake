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

# gettext's tools and Free Pascal's form streaming judge strings and translate on the corpus. The
# Pascal helper is built when Free Pascal is installed; without it its test is skipped.
if(NOT WIN32)
    find_program(CORVALEN_FPC fpc)
    set(form_walk "")
    if(CORVALEN_FPC)
        set(form_walk ${CMAKE_CURRENT_BINARY_DIR}/pascal/FormValuesWalk)
        add_custom_command(
            OUTPUT ${form_walk}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/pascal
            COMMAND ${CORVALEN_FPC} -v0 -O1 -FE${CMAKE_CURRENT_BINARY_DIR}/pascal
                    -FU${CMAKE_CURRENT_BINARY_DIR}/pascal ${CMAKE_CURRENT_SOURCE_DIR}/pascal/FormValuesWalk.pas
            DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pascal/FormValuesWalk.pas
            COMMENT "Building the Free Pascal form walker")
        add_custom_target(form_values_walk DEPENDS ${form_walk})
    endif()
    add_executable(TranslateJudgeTest TranslateJudgeTest.cpp)
    target_link_libraries(TranslateJudgeTest PRIVATE cli_core GTest::gtest GTest::gmock
                                                     GTest::gtest_main)
    target_compile_definitions(TranslateJudgeTest PRIVATE
        CORVALEN_CLI_PATH="$<TARGET_FILE:corvalen-cli>" CORVALEN_FORM_WALK_PATH="${form_walk}"
        CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}")
    add_dependencies(TranslateJudgeTest corvalen-cli)
    if(CORVALEN_FPC)
        add_dependencies(TranslateJudgeTest form_values_walk)
    endif()
    gtest_discover_tests(TranslateJudgeTest PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
