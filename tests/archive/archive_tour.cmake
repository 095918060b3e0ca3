# A program that walks the archive dialogs over a suite home under a real display (screenshots).
add_executable(archive_tour ${CMAKE_CURRENT_SOURCE_DIR}/archive_tour.cpp)
target_link_libraries(archive_tour PRIVATE dossier_ui)
