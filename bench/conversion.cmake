# bench_conversion: the two conversions on a generated 8 MiB form file beside memcpy and a scalar
# floor loop, and CharsToCodes on long CJK literals. Run it from a Release build.
add_executable(bench_conversion ${CMAKE_CURRENT_SOURCE_DIR}/ConversionBench.cpp)
target_include_directories(bench_conversion PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(bench_conversion PRIVATE conversion benchmark::benchmark)
