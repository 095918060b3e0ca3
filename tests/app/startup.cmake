# The start-up tests run the program.
add_dependencies(app_test_startup dossier)
