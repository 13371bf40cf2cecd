# Tests of the two conversions: tables of cases, properties on generated texts checked against a
# slow reference, and round trips on the real form files.
find_package(Threads REQUIRED)

foreach(test_name CodeConversionTest CodeConversionPropertyTest CodeConversionCorpusTest
                  ConversionPlaceTest FormValuesTest)
    add_executable(${test_name} ${CMAKE_CURRENT_SOURCE_DIR}/${test_name}.cpp)
    target_link_libraries(${test_name} PRIVATE conversion GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${test_name} DISCOVERY_MODE PRE_TEST)
endforeach()

target_compile_definitions(CodeConversionCorpusTest PRIVATE
    CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}")
