# run_pace: Run Fast ticks on the wall clock (as fast as possible and at the chip's speed), the
# debugger's Run to a breakpoint, and the batch core with a breakpoint in the loop's page.
kit_bench(run_pace_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_pace_bench.cpp LIBS sim sld wirebox)
