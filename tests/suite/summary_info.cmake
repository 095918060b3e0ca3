# The summary reader's test builds its OLE2 and zip fixtures with libgsf's writers.
dossier_add_test(suite_test_summary_info SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SummaryInfoTest.cpp LIBS PkgConfig::GSF)
