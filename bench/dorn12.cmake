# dorn12: compile speed on a generated C file, peak memory per source byte on several shapes,
# growth of compile time with the number of functions, a struct of 65,536 members; code size and
# cycles of small programs.
kit_bench(dorn12_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dorn12_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/runtime/program.cpp LIBS ccomp sim)
add_dependencies(dorn12_bench runtime_install sel12 trl dorn12)
target_compile_definitions(dorn12_bench PRIVATE KIT_BINARY_DIR="${CMAKE_BINARY_DIR}"
  RT_SEL12="$<TARGET_FILE:sel12>" DORN12="$<TARGET_FILE:dorn12>" RT_TRL="$<TARGET_FILE:trl>"
  KIT_E2E_DIR="${CMAKE_SOURCE_DIR}/tests/runtime/fixtures/e2e")
