# replace_all: Replace All in an editor document of 10 MB with 100,000 matches, offscreen.
if(TARGET ide_ui)
  kit_bench(replace_all_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/replace_all_bench.cpp LIBS ide_ui)
endif()
