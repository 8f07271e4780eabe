# sld: the source-level debugger's command-line front end.
add_executable(sld_cli ${CMAKE_CURRENT_LIST_DIR}/sld.cpp)
set_target_properties(sld_cli PROPERTIES OUTPUT_NAME sld)
target_link_libraries(sld_cli PRIVATE sld wirebox)
