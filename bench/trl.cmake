# trl: linking generated programs of a few hundred modules.
kit_bench(trl_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/trl_bench.cpp LIBS linker)
