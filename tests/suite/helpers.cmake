# The helper program that the program-start tests launch as a real child process.
add_executable(suite_argdump ${CMAKE_CURRENT_SOURCE_DIR}/helpers/argdump.cpp)
add_dependencies(suite_test_programs suite_argdump)
target_compile_definitions(suite_test_programs PRIVATE ARGDUMP_PATH="$<TARGET_FILE:suite_argdump>")
