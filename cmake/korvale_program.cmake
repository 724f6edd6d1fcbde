# korvale_program(<name> SOURCES ... TESTS ...): one program of the installer,
# from its folder: the run flow <name>_flow (SOURCES, and the folder's
# headers for its tests), the executable <name> (main.cc), and its place in
# the packages (cmake/package.cmake packs every program named in the global
# property KORVALE_PROGRAMS). Where tests are built: the unit tests
# <name>_tests (TESTS, with the folder's testdata) and the end-to-end test of
# its arguments, e2e.<name>.arguments (tests/e2e/arguments.sh, which writes
# a store's list with tools/write_list).
function(korvale_program name)
  cmake_parse_arguments(PARSE_ARGV 1 PROGRAM "" "" "SOURCES;TESTS")
  add_library(${name}_flow STATIC ${PROGRAM_SOURCES})
  korvale_include_root(${name}_flow ${CMAKE_CURRENT_SOURCE_DIR} PUBLIC)
  target_link_libraries(${name}_flow PUBLIC korvale_program)

  add_executable(${name} main.cc)
  target_link_libraries(${name} PRIVATE ${name}_flow)
  set_property(GLOBAL APPEND PROPERTY KORVALE_PROGRAMS ${name})
  # The C++ runtime linked in, as the packages have it: a run spends no
  # start binding a shared library's symbols. The sanitizers want the
  # shared one.
  if(NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()

  if(KORVALE_TESTS)
    # The whole-run tests use doubles only: the Windows build runs them too,
    # under Wine.
    add_executable(${name}_tests ${PROGRAM_TESTS})
    target_link_libraries(${name}_tests PRIVATE ${name}_flow korvale_test_support GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE KORVALE_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
    gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
  if(KORVALE_TESTS AND NOT WIN32)
    add_test(NAME e2e.${name}.arguments
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/arguments.sh $<TARGET_FILE:${name}> ${PROJECT_VERSION}
                     $<TARGET_FILE:write_list>)
    set_tests_properties(e2e.${name}.arguments PROPERTIES TIMEOUT 60)
  endif()
endfunction()
