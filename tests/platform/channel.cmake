# The channel tests start the program and dossier-cli.
add_dependencies(platform_test_channel dossier dossier-cli)
