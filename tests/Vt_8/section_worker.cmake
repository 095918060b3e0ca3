# The second program of the concurrent-use tests: it reserves, renames and copies positions of a
# calculation section while the test does the same.
add_executable(vt8_section_worker ${CMAKE_CURRENT_SOURCE_DIR}/helpers/section_worker.cpp)
target_link_libraries(vt8_section_worker PRIVATE dossier_core)
if(DOSSIER_SANITIZE)
  target_sources(vt8_section_worker PRIVATE ${CMAKE_SOURCE_DIR}/tools/SanitizerDefaults.cpp)
endif()
add_dependencies(Vt_8_test_concurrent_use vt8_section_worker)
target_compile_definitions(Vt_8_test_concurrent_use PRIVATE SECTION_WORKER_PATH="$<TARGET_FILE:vt8_section_worker>")
