# The control layer's back end on Qt Widgets.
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
