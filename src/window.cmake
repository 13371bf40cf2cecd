# The window: the platform layer on Qt Widgets, the form TForm1 and the program `corvalen`.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

set(CORVALEN_CONTACT_ADDRESS "corvalen-author@example.org" CACHE STRING
    "The address the contact command writes to (replace the placeholder)")

# The stand-ins for the VCL controls and services the form uses.
add_library(platform STATIC
    platform/Align.cpp
    platform/Clipboard.cpp
    platform/CommandGuard.cpp
    platform/FileDialog.cpp
    platform/Form.cpp
    platform/Images.cpp
    platform/KeyDown.cpp
    platform/Memo.cpp
    platform/MessageBoxes.cpp
    platform/Panel.cpp
    platform/Shell.cpp
    platform/SpeedButton.cpp
    platform/Splitter.cpp)
target_include_directories(platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(platform PUBLIC Qt6::Widgets panetext)
set_target_properties(platform PROPERTIES AUTOMOC ON)

# The form with its handlers and images, shared by the program, the tests and the benchmark.
# An object library, so that the compiled-in images always reach the executable.
add_library(mainwindow OBJECT Unit1.cpp Unit1.h Unit1.ui resources/corvalen.qrc)
# Unit1.h includes the generated ui_Unit1.h, so its folder is public.
target_include_directories(mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_BINARY_DIR}/mainwindow_autogen/include)
target_link_libraries(mainwindow PUBLIC platform conversion panetext Qt6::Widgets)
target_compile_definitions(mainwindow PRIVATE
    CORVALEN_CONTACT_ADDRESS="${CORVALEN_CONTACT_ADDRESS}")
set_target_properties(mainwindow PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)

add_executable(corvalen main.cpp)
target_link_libraries(corvalen PRIVATE mainwindow)

# Draws the icon and the glyphs in src/resources (run by hand; the images are committed).
add_executable(draw_resources EXCLUDE_FROM_ALL resources/DrawResources.cpp)
target_link_libraries(draw_resources PRIVATE Qt6::Gui)

if(WIN32)
    # A window program without a console, with its icon (MAINICON) and manifest as resources.
    set_target_properties(corvalen PROPERTIES WIN32_EXECUTABLE ON)
    target_sources(corvalen PRIVATE resources/corvalen.rc)
    if(MSVC)
        # The manifest comes from corvalen.rc: the linker makes none of its own.
        target_link_options(corvalen PRIVATE /MANIFEST:NO)
    endif()
endif()
