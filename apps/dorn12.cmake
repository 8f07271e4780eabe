add_executable(dorn12 ${CMAKE_CURRENT_LIST_DIR}/dorn12.cpp)
target_link_libraries(dorn12 PRIVATE ccomp)
