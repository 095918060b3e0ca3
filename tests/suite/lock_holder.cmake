# The second process of the project lock tests.
add_executable(suite_lock_holder ${CMAKE_CURRENT_SOURCE_DIR}/LockHolder.cpp)
target_link_libraries(suite_lock_holder PRIVATE dossier_core)
target_compile_definitions(suite_test_projects_lock PRIVATE LOCK_HOLDER_PATH="$<TARGET_FILE:suite_lock_holder>")
add_dependencies(suite_test_projects_lock suite_lock_holder)
