# vek12: the C IDE.
if(KIT_GUI)
  add_executable(vek12 ${CMAKE_CURRENT_LIST_DIR}/vek12.cpp)
  target_link_libraries(vek12 PRIVATE cide_ui)
  # the tools a build runs, the runtime files and our pages are laid out beside it
  add_dependencies(vek12 dorn12 sel12 trl runtime_install vek12_files)
endif()
