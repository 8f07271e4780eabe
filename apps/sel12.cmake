# sel12: the relocating assembler.
add_executable(sel12 ${CMAKE_CURRENT_LIST_DIR}/sel12.cpp)
target_link_libraries(sel12 PRIVATE reloc_asm)
