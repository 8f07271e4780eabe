# br6_tuva: the assembler IDE of the TUVA training computer.
if(KIT_GUI)
  add_executable(br6_tuva ${CMAKE_CURRENT_LIST_DIR}/br6_tuva.cpp)
  target_link_libraries(br6_tuva PRIVATE tuva_ui)
  add_dependencies(br6_tuva br6_tuva_help)
endif()
