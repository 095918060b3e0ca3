include(GoogleTest)

# dossier_add_test(NAME SOURCES a.cpp b.cpp [UI|GUI]): one GoogleTest executable per call.
# Tests with UI link the widget library and run on the offscreen platform; GUI tests link the
# logic library only but run under a QGuiApplication (fonts, painting, PDF) on the offscreen platform.
function(dossier_add_test name)
  cmake_parse_arguments(T "UI;GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  if(DOSSIER_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/SanitizerDefaults.cpp)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_UI)
    target_link_libraries(${name} PRIVATE dossier_ui)
    target_compile_definitions(${name} PRIVATE DOSSIER_TEST_UI=1)
  else()
    target_link_libraries(${name} PRIVATE dossier_core)
    if(T_GUI)
      target_compile_definitions(${name} PRIVATE DOSSIER_TEST_GUI=1)
    endif()
  endif()
  target_link_libraries(${name} PRIVATE dossier_testsupport GTest::gtest GTest::gmock Qt6::Test ${T_LIBS})
  # The discovery script hands a list-valued ENVIRONMENT on as separate properties, so the
  # build folder comes as a compile definition and the sanitizer options from TestMain.cpp.
  target_compile_definitions(${name} PRIVATE DOSSIER_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# dossier_glob_tests(): every test_*.cpp of the calling folder becomes one test executable, every
# ui/test_*.cpp one widget test; *.cmake files beside them add anything else (helper programs).
function(dossier_glob_tests)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    dossier_add_test(${folder}_${stem} SOURCES ${src})
  endforeach()
  file(GLOB ui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/test_*.cpp)
  foreach(src ${ui_tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    dossier_add_test(${folder}_ui_${stem} SOURCES ${src} UI)
  endforeach()
  file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gui/test_*.cpp)
  foreach(src ${gui_tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    dossier_add_test(${folder}_gui_${stem} SOURCES ${src} GUI)
  endforeach()
  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(extra ${extras})
    include(${extra})
  endforeach()
endfunction()

# dossier_test_helper(NAME SOURCE TEST DEFINE): a second program that TEST starts (built before it,
# its path handed to the test as the compile definition DEFINE); it links the logic library.
function(dossier_test_helper name source test define)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE dossier_core)
  if(DOSSIER_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/SanitizerDefaults.cpp)
  endif()
  add_dependencies(${test} ${name})
  target_compile_definitions(${test} PRIVATE ${define}="$<TARGET_FILE:${name}>")
endfunction()
