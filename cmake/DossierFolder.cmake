# dossier_folder(): a folder's *.cpp build into the logic library, its ui/*.cpp into the widget
# library. Logic files never include QtWidgets.
function(dossier_folder)
  file(GLOB core_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB ui_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  list(FILTER core_sources EXCLUDE REGEX "/main\\.cpp$")
  if(core_sources)
    target_sources(dossier_core PRIVATE ${core_sources})
  endif()
  if(ui_sources)
    target_sources(dossier_ui PRIVATE ${ui_sources})
  endif()
endfunction()
