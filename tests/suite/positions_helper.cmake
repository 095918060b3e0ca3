# A second process for the position service tests: it holds reservations, changes the list at the
# same time as the test, and stands in for the calculation program that abenv_StartCalculation starts.
dossier_test_helper(suite_positions_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/positions_helper.cpp
                    suite_test_positions POSITIONS_HELPER_PATH)
