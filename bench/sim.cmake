# sim: the CPU12 core running a checksum and a bubble sort over RAM, no text, no device.
kit_bench(sim_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_bench.cpp LIBS sim)
