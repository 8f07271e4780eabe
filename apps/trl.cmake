# trl: the linker/loader.
add_executable(trl ${CMAKE_CURRENT_LIST_DIR}/trl.cpp)
target_link_libraries(trl PRIVATE linker)
