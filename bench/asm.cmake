# Assembler throughput against the GNU assembler on the same program.
kit_bench(asm_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/asm_bench.cpp LIBS asm_cpu12)
