# A second process for the position service tests: it holds reservations, changes the list at the
# same time as the test, and stands in for the calculation program that abenv_StartCalculation starts.
add_executable(suite_positions_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/positions_helper.cpp)
target_link_libraries(suite_positions_helper PRIVATE dossier_core)
add_dependencies(suite_test_positions suite_positions_helper)
target_compile_definitions(suite_test_positions PRIVATE POSITIONS_HELPER_PATH="$<TARGET_FILE:suite_positions_helper>")
