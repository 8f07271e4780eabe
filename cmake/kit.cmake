# Helpers shared by every folder.

# kit_library(name [QT]) : a library from every .cpp in the current folder (not below it).
function(kit_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()

# kit_test(name SOURCES a.cpp ... LIBS lib ... [GUI]) : a GoogleTest program registered with ctest.
# Each test program moves into a fresh folder of its own (tests/support/every_test.cpp);
# KIT_SOURCE_DIR and KIT_FIXTURES name the source tree, KIT_BINARY_DIR the build tree.
function(kit_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/every_test.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KIT_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
    KIT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props "")
  if(T_GUI)
    list(APPEND props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(props)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${props})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

# kit_bench(name SOURCES a.cpp ... LIBS lib ...) : a Google Benchmark program that `./x bench` runs.
function(kit_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE KIT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY KIT_BENCHES ${name})
endfunction()

# kit_copy_folders(target from to [from to ...]) : a target, built by default, that copies every
# file of each folder runtime/<from>/ into <build>/<to>/ (help pages, project templates).
function(kit_copy_folders target)
  set(pairs ${ARGN})
  set(outputs "")
  while(pairs)
    list(POP_FRONT pairs from to)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/runtime/${from}/*)
    foreach(f ${files})
      get_filename_component(n ${f} NAME)
      add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${to}/${n}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${to}
        COMMAND ${CMAKE_COMMAND} -E copy ${f} ${CMAKE_BINARY_DIR}/${to}/${n}
        DEPENDS ${f}
        VERBATIM)
      list(APPEND outputs ${CMAKE_BINARY_DIR}/${to}/${n})
    endforeach()
  endwhile()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
