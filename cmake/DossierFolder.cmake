# dossier_folder(): a folder's files build into the logic library, those of any ui/ folder inside it
# into the widget library; its sub-folders (suite/settings, ...) follow the same rule. A main.cpp
# is a program's own. Logic files never include QtWidgets.
function(dossier_folder)
  file(GLOB_RECURSE sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "(^|/)main\\.cpp$")
  set(core_sources ${sources})
  set(ui_sources ${sources})
  list(FILTER core_sources EXCLUDE REGEX "(^|/)ui/")
  list(FILTER ui_sources INCLUDE REGEX "(^|/)ui/")
  list(TRANSFORM core_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  list(TRANSFORM ui_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(core_sources)
    target_sources(dossier_core PRIVATE ${core_sources})
  endif()
  if(ui_sources)
    target_sources(dossier_ui PRIVATE ${ui_sources})
  endif()
endfunction()
