# sel12: assembling generated programs with relocatable operands; GNU as on the same program.
kit_bench(sel12_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sel12_bench.cpp LIBS reloc_asm)
