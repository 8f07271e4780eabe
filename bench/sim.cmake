# sim: the CPU12 core running a checksum and a bubble sort over RAM, no text, no device; the same
# on a whole target with a device on a port and the real-time interrupt running.
kit_bench(sim_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_bench.cpp LIBS sim wirebox)
