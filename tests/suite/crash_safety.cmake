# The process that the crash-safety test kills while it rewrites files.
add_executable(suite_rewrite_loop ${CMAKE_CURRENT_SOURCE_DIR}/helpers/rewrite_loop.cpp)
target_link_libraries(suite_rewrite_loop PRIVATE dossier_core)
if(DOSSIER_SANITIZE)
  target_sources(suite_rewrite_loop PRIVATE ${CMAKE_SOURCE_DIR}/tools/SanitizerDefaults.cpp)
endif()
add_dependencies(suite_test_crash_safety suite_rewrite_loop)
target_compile_definitions(suite_test_crash_safety PRIVATE REWRITE_LOOP_PATH="$<TARGET_FILE:suite_rewrite_loop>")
