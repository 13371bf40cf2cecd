# The control layer's back end on Qt Widgets. What it provides, and where it differs from the
# Win32 back end (win32/backend.cmake):
#   form, panel, speed button, splitter  QWidgets of ours; Qt scales the whole window by itself,
#                        so the form is laid out in device-independent pixels (PixelsPerInch 96)
#                        and the glyphs are drawn from the double-size image on a dense screen
#   pane                 QPlainTextEdit; its line break is one position, the pane text's two
#                        (mapped in QtMemo); its own context menu, whose Undo is Ctrl+Z's; the
#                        selection shows with and without the focus
#   file dialog          Qt's own (not the desktop's), its "Open" button relabelled, in the
#                        user's language through Qt's translations
#   find dialog          a small dialog of ours with the fields of the Windows one (Win32: the
#                        system's FindTextW); F3 and Shift+F3 work in it
#   boxes, clipboard     QMessageBox; QClipboard with LF line breaks (Win32: CR LF)
#   mail link            handed to xdg-open in a child process, which says whether a program
#                        took it (Win32: ShellExecuteW)
#   case folding         QChar's case folding (Win32: CharLowerBuffW)
#   test hooks           none in the program: the test driver puts a stand-in xdg-open first on
#                        PATH (Win32: SetLinkHandlerForTests in Win32Testing.h)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QtApplication.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtCommon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtFileDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtFindDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtImages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtMemo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtServices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSpeedButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QtSplitter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resources.qrc)
target_link_libraries(platform PUBLIC Qt6::Widgets)
set_target_properties(platform PROPERTIES AUTOMOC ON AUTORCC ON)

# Draws the icon and the glyphs in src/resources (run by hand; the images are committed).
add_executable(draw_resources EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/../../resources/DrawResources.cpp)
target_link_libraries(draw_resources PRIVATE Qt6::Gui)
