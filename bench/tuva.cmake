# tuva: the TUVA CPU running a table sum without text, and the assembler over a long source.
kit_bench(tuva_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tuva_bench.cpp LIBS tuva)
