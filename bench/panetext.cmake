# Loading and saving pane text beside iconv doing the same conversions.
add_executable(bench_panetext ${CMAKE_CURRENT_LIST_DIR}/PaneFileBench.cpp)
target_link_libraries(bench_panetext PRIVATE panetext conversion benchmark::benchmark)
target_compile_definitions(bench_panetext PRIVATE CORVALEN_CORPUS_DIR="${CORVALEN_CORPUS_DIR}")
