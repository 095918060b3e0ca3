# The start-up tests run the program.
add_dependencies(app_test_startup dossier)
add_dependencies(app_test_session_end dossier dossier-cli)
