# The control layer's back end on the Win32 API: user32 and gdi32 for the windows, comctl32
# (version 6, through the program's manifest) for the EDIT control's subclassing, comdlg32 for
# the file dialog, shell32 for dropped files and the mail link, ole32 oleacc uuid for the file dialog's
# shell objects.
# What it provides, and where it differs from the Qt back end (qt/backend.cmake):
#   form, panel, speed button, splitter  windows of ours, laid out at the screen's density
#                        (per-monitor aware; WM_DPICHANGED lays the form out again), the
#                        panel's bevel one pixel at every density; speed buttons owner-drawn
#   pane                 the system's EDIT control (ES_NOHIDESEL: the selection shows without the
#                        focus), CR LF like the pane text, limit lifted; its own context menu,
#                        whose Undo is set to Ctrl+Z's from a hook as the menu's window is made
#   file dialog          the system's open-file dialog with a hook, its button relabelled
#   find dialog          the system's FindTextW, modeless, fed by the message loop
#                        (IsFindDialogMessage), which also takes F3 and Shift+F3 in it
#   boxes, clipboard     MessageBoxW; the clipboard with CR LF line breaks (Qt: LF)
#   mail link            ShellExecuteW (Qt: xdg-open in a child process)
#   case folding         CharLowerBuffW (Qt: QChar's case folding)
#   accessible names     given through IAccPropServices when a tool first asks
#   test hooks           SetLinkHandlerForTests (Win32Testing.h) stands in for the shell's
#                        handler of links (Qt: a stand-in xdg-open on PATH)
target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Win32Application.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Common.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Dpi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32FileDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32FindDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Form.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Memo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32SpeedButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Win32Splitter.cpp)
target_compile_definitions(platform PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                                            _WIN32_WINNT=0x0601)
target_link_libraries(platform PUBLIC user32 gdi32 comctl32 comdlg32 shell32 ole32 oleacc)
# Released programs without their symbols: the window is then about a megabyte.
target_link_options(platform INTERFACE $<$<CONFIG:Release,MinSizeRel>:-s>)
