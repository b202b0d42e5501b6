# korval_subsystem(<name> [DEPS <libs>...] [PRIVATE_DEPS <libs>...] [EXCLUDE <regex>]
#                  [TEST_DEPS <libs>...])
# One subsystem folder: src/<name>/*.cpp becomes the static library korval_<name> (headers are
# included as "<name>/file.h" from src/); tests/<name>/*_test.cpp the ctest binary test_<name>,
# which fails a test whose code ends the process early; bench/<name>/*.cpp the Google Benchmark
# program bench_<name> when the library is installed; each binary lands in build/<folder>/<name>/.
function(korval_subsystem name)
  cmake_parse_arguments(K "" "EXCLUDE" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(K_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${K_EXCLUDE}")
  endif()
  add_library(korval_${name} STATIC ${sources})
  target_include_directories(korval_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(korval_${name} PUBLIC ${K_DEPS} PRIVATE ${K_PRIVATE_DEPS})
  target_compile_options(korval_${name} PRIVATE ${KORVAL_SRC_WARNINGS})

  file(GLOB tests CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*_test.cpp)
  if(tests)
    add_executable(test_${name} ${tests} ${PROJECT_SOURCE_DIR}/tests/common/exit_guard.cpp)
    target_link_libraries(test_${name} PRIVATE korval_${name} ${K_TEST_DEPS}
                          GTest::gtest GTest::gtest_main)
    target_compile_definitions(test_${name} PRIVATE KORVAL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_target_properties(test_${name} PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()

  file(GLOB benches CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/${name}/*.cpp)
  if(benches AND benchmark_FOUND)
    add_executable(bench_${name} ${benches})
    target_link_libraries(bench_${name} PRIVATE korval_${name}
                          benchmark::benchmark benchmark::benchmark_main)
    set_target_properties(bench_${name} PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/${name})
  endif()
endfunction()
