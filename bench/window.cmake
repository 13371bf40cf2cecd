# bench_window: the window's commands on a 10 MB form file beside the widget's own time to take
# the same text, and start-up beside a minimal Qt program. Runs on the offscreen platform.
# Start-up is timed with POSIX process calls.
if(NOT UNIX)
    return()
endif()
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)

# The real program, and beside it an empty window, each built with a probe that reports when
# the window is first drawn.
add_executable(corvalen_startup_probe ${CMAKE_SOURCE_DIR}/src/main.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/StartupProbe.cpp)
target_link_libraries(corvalen_startup_probe PRIVATE mainwindow Qt6::Widgets)

add_executable(minimal_window_probe ${CMAKE_CURRENT_SOURCE_DIR}/MinimalWindow.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/StartupProbe.cpp)
target_link_libraries(minimal_window_probe PRIVATE Qt6::Widgets)

add_executable(bench_window ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
target_include_directories(bench_window PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src/platform/qt)
target_link_libraries(bench_window PRIVATE mainwindow Qt6::Test benchmark::benchmark)
target_compile_definitions(bench_window PRIVATE
    CORVALEN_PROBE="$<TARGET_FILE:corvalen_startup_probe>"
    MINIMAL_PROBE="$<TARGET_FILE:minimal_window_probe>")
add_dependencies(bench_window corvalen_startup_probe minimal_window_probe)
