# The process that the interrupted-work test kills while it copies or deletes a project.
dossier_test_helper(archive_work_helper ${CMAKE_CURRENT_SOURCE_DIR}/helpers/work_helper.cpp
                    archive_test_interrupted_work WORK_HELPER_PATH)
