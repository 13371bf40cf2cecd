# The window: the form TForm1 over the control layer (platform/), and the program `corvalen`.

# The form with its handlers, shared by the program, the tests and the benchmark.
add_library(mainwindow STATIC Unit1.cpp)
target_include_directories(mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mainwindow PUBLIC platform conversion panetext)
target_compile_definitions(mainwindow PRIVATE
    CORVALEN_CONTACT_ADDRESS="${CORVALEN_CONTACT_ADDRESS}")

add_executable(corvalen main.cpp)
target_link_libraries(corvalen PRIVATE mainwindow)

if(WIN32)
    # A window program without a console, with its icon (MAINICON) and manifest as resources.
    set_target_properties(corvalen PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(corvalen PRIVATE resources/corvalen.rc)
    corvalen_version_info(corvalen "Corvalen: character codes of form files, in a window")
endif()
