# The window's benchmarks on Windows (run under wine by bench-windows.sh): the real program built
# with a probe that ends it once drawn, an empty Win32 window beside it, and the commands on a
# 1 MB form file beside WM_SETTEXT.
add_executable(corvalen_startup_probe ${PROJECT_SOURCE_DIR}/src/main.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/StartupProbe.cpp
                                      ${PROJECT_SOURCE_DIR}/src/resources/corvalen.rc)
target_link_libraries(corvalen_startup_probe PRIVATE mainwindow comctl32)
set_target_properties(corvalen_startup_probe PROPERTIES WIN32_EXECUTABLE ON)

add_executable(minimal_window_probe ${CMAKE_CURRENT_LIST_DIR}/MinimalWindow.cpp)
target_compile_definitions(minimal_window_probe PRIVATE UNICODE _UNICODE)

add_executable(bench_window_win32 ${CMAKE_CURRENT_LIST_DIR}/Win32WindowBench.cpp
                                  ${PROJECT_SOURCE_DIR}/src/resources/corvalen.rc)
target_include_directories(bench_window_win32 PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(bench_window_win32 PRIVATE mainwindow)
