# sim_window: the simulator window offscreen during Run Fast: the simulation of a 400-step tick
# and the view's refresh after it, measured side by side.
if(TARGET sim_ui)
  kit_bench(sim_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_window_bench.cpp LIBS sim_ui wirebox)
endif()
