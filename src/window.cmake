# The window: the form TForm1 over the control layer, and the program `corvalen`. The control
# layer is toolkit-free (platform/) with one back end: Qt Widgets on Linux (platform/qt/), the
# Win32 API on Windows (platform/win32/).

# The form description and the glyphs, compiled in.
set(window_resources
    ${CMAKE_CURRENT_SOURCE_DIR}/Unit1.dfm
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/arrow-right.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/arrow-left.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/arrow-right-2x.bmp
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/arrow-left-2x.bmp)
list(JOIN window_resources "|" window_resource_list)
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedResources.cpp
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/EmbeddedResources.cpp
            "-DFILES=${window_resource_list}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    DEPENDS ${window_resources} ${PROJECT_SOURCE_DIR}/cmake/EmbedResources.cmake
    COMMENT "Embedding the form description and the glyphs" VERBATIM)

# The controls, the form reader and the services, with the back end of this platform.
add_library(platform STATIC
    platform/Application.cpp
    platform/Control.cpp
    platform/CommandGuard.cpp
    platform/FileDialog.cpp
    platform/FindDialog.cpp
    platform/Form.cpp
    platform/FormDescription.cpp
    platform/Glyph.cpp
    platform/Memo.cpp
    platform/MessageBoxes.cpp
    platform/PaneLink.cpp
    platform/Panel.cpp
    platform/SpeedButton.cpp
    platform/Splitter.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedResources.cpp)
target_include_directories(platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(platform PUBLIC panetext)
if(WIN32)
    include(${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/backend.cmake)
else()
    include(${CMAKE_CURRENT_SOURCE_DIR}/platform/qt/backend.cmake)
endif()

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
