# The second program of the concurrent-use tests: it reserves, renames and copies positions of a
# calculation section while the test does the same.
dossier_test_helper(vt8_section_worker ${CMAKE_CURRENT_SOURCE_DIR}/helpers/section_worker.cpp
                    Vt_8_test_concurrent_use SECTION_WORKER_PATH)
# The channel tests of the application (tests/app) run it as another program that changes the
# section of an open window.
add_dependencies(app_ui_test_channel_input vt8_section_worker)
target_compile_definitions(app_ui_test_channel_input PRIVATE SECTION_WORKER_PATH="$<TARGET_FILE:vt8_section_worker>")
