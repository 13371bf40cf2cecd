# The pane text layer: files, encodings, the code page, the comparison.
add_executable(panetext_tests
    ${CMAKE_CURRENT_LIST_DIR}/Utf16Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodePageTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneCompareTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneSearchTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CaseFoldingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneCorpusTest.cpp)
target_link_libraries(panetext_tests PRIVATE panetext GTest::gtest_main)
if(NOT WIN32)
    # Stands in for some file calls of the C library to make the failures and races that real
    # files cannot show on demand.
    target_sources(panetext_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FileFaultTest.cpp)
    target_link_libraries(panetext_tests PRIVATE ${CMAKE_DL_LIBS} GTest::gmock)
endif()
target_compile_definitions(panetext_tests PRIVATE
    CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS}")
find_package(Threads REQUIRED)
target_link_libraries(panetext_tests PRIVATE Threads::Threads)
# The ANSI code page is the locale's character set: run under a known UTF-8 locale.
gtest_discover_tests(panetext_tests
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8"
    DISCOVERY_TIMEOUT 60)
