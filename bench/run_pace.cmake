# run_pace: Run Fast ticks on the wall clock (as fast as possible and at the chip's speed), with
# the kit's LED setup too, the debugger's Run to a breakpoint, the batch core with a breakpoint
# in the loop's page, and, where the GUI is built, the simulator window running as fast as
# possible.
if(TARGET sim_ui AND TARGET wirebox_ui)
  kit_bench(run_pace_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_pace_bench.cpp
            LIBS sim sld wirebox asm asm_cpu12 sim_ui wirebox_ui)
  target_compile_definitions(run_pace_bench PRIVATE KIT_RUN_PACE_WINDOW=1)
else()
  kit_bench(run_pace_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_pace_bench.cpp
            LIBS sim sld wirebox asm asm_cpu12)
endif()
