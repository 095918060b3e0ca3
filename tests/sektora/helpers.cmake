# The start test hands the profile program's arguments to argdump (tests/suite/helpers).
add_dependencies(sektora_ui_test_sektora_section suite_argdump)
target_compile_definitions(sektora_ui_test_sektora_section PRIVATE ARGDUMP_PATH="$<TARGET_FILE:suite_argdump>")
