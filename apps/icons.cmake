# The programs' icons for the desktop, drawn by the programs' own code: <build>/icons/hicolor/.
if(KIT_GUI)
  add_executable(kit_icons ${CMAKE_CURRENT_LIST_DIR}/kit_icons.cpp)
  target_link_libraries(kit_icons PRIVATE ide_ui logic_gates_ui)
  set(icon_stamp ${CMAKE_BINARY_DIR}/icons/hicolor/256x256/apps/valdor-voltrix.png)
  add_custom_command(OUTPUT ${icon_stamp}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:kit_icons> ${CMAKE_BINARY_DIR}/icons
    DEPENDS kit_icons
    COMMENT "program icons"
    VERBATIM)
  add_custom_target(kit_icon_files ALL DEPENDS ${icon_stamp})
endif()
