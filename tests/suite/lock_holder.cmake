# The second process of the project lock tests.
dossier_test_helper(suite_lock_holder ${CMAKE_CURRENT_SOURCE_DIR}/LockHolder.cpp
                    suite_test_projects_lock LOCK_HOLDER_PATH)
