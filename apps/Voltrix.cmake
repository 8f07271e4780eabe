# Voltrix: the logic trainer.
if(KIT_GUI)
  add_executable(Voltrix ${CMAKE_CURRENT_LIST_DIR}/voltrix.cpp)
  target_link_libraries(Voltrix PRIVATE logic_gates_ui datapath_ui)
  add_dependencies(Voltrix voltrix_help)
endif()
