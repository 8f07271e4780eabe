# Size sweeps of the readers whose cost must grow near linearly: trl script groups, make macros
# and dependency chains, project files, assembler include depth.
kit_bench(sizes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sizes_bench.cpp
  LIBS linker cide asm_cpu12 platform)
