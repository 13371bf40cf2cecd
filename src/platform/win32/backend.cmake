# The control layer's back end on the Win32 API: user32 and gdi32 for the windows, comctl32
# (version 6, through the program's manifest) for the EDIT control's subclassing, comdlg32 for
# the file dialog, shell32 for dropped files and the mail link, ole32 oleacc uuid for the file dialog's
# shell objects.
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
