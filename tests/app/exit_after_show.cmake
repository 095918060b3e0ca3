# The exit-after-show test runs the program.
add_dependencies(app_test_exit_after_show dossier dossier-cli)
