# The process that the crash-safety test kills while it rewrites files.
dossier_test_helper(suite_rewrite_loop ${CMAKE_CURRENT_SOURCE_DIR}/helpers/rewrite_loop.cpp
                    suite_test_crash_safety REWRITE_LOOP_PATH)
