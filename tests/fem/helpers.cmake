# The section test starts the configured commands as real child processes: the argument dump of
# the program-start tests.
add_dependencies(fem_ui_test_fem_section suite_argdump)
target_compile_definitions(fem_ui_test_fem_section PRIVATE ARGDUMP_PATH="$<TARGET_FILE:suite_argdump>")
