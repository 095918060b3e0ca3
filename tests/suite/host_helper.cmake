# The program of another workstation for the tests of shared group folders; they also run dossier-cli.
dossier_test_helper(suite_host_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/host_helper.cpp
                    suite_test_two_hosts HOST_HELPER_PATH)
add_dependencies(suite_test_two_hosts dossier-cli)
