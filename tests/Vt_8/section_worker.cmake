# The second program of the concurrent-use tests: it reserves, renames and copies positions of a
# calculation section while the test does the same.
dossier_test_helper(vt8_section_worker ${CMAKE_CURRENT_SOURCE_DIR}/helpers/section_worker.cpp
                    Vt_8_test_concurrent_use SECTION_WORKER_PATH)
