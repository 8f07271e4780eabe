# br6_vu12: the assembler IDE.
if(KIT_GUI)
  add_executable(br6_vu12 ${CMAKE_CURRENT_LIST_DIR}/br6_vu12.cpp)
  target_link_libraries(br6_vu12 PRIVATE ide_ui)
endif()
