# A program that shows the demo section in the real main window (screenshots of the list).
add_executable(sections_view_demo ${CMAKE_CURRENT_SOURCE_DIR}/view_demo.cpp)
target_include_directories(sections_view_demo PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(sections_view_demo PRIVATE dossier_ui)
