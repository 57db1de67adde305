# A GoogleTest program as CTest tests, one per test suite (one process runs
# every case of the suite; its output names the cases that failed), from
# the suites that the program lists, so that none is missed.
#
#   include(gtest_suites)
#   mvt_gtest_suites(<target> [PREFIX <prefix>] [DISABLED_SUITES <suite>...])
#
# A suite of DISABLED_SUITES is a test with the DISABLED property: it means
# something only where a script runs it with what it needs, and elsewhere
# CTest reports it as not run instead of passed.
#
# Run as a script (-P) after the program is linked, it writes the tests:
#   -DMVT_PROGRAM=<program> -DMVT_PREFIX=<prefix> -DMVT_DISABLED=<suites>
#   -DMVT_OUTPUT=<file>
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  execute_process(COMMAND ${MVT_PROGRAM} --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${MVT_PROGRAM} --gtest_list_tests failed (${status}):\n${listing}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(tests "")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column: "Suite." or
    # "Prefix/Suite.  # TypeParam = ..."; its cases are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite ${CMAKE_MATCH_1})
      string(REGEX REPLACE "^.*/" "" plain_suite "${suite}")
      set(name "${MVT_PREFIX}${suite}")
      string(APPEND tests
        "add_test([=[${name}]=] [=[${MVT_PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
        "set_tests_properties([=[${name}]=] PROPERTIES LABELS unit TIMEOUT 300)\n")
      if(plain_suite IN_LIST MVT_DISABLED)
        string(APPEND tests "set_tests_properties([=[${name}]=] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${MVT_OUTPUT} "${tests}")
  return()
endif()

set(MVT_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(mvt_gtest_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX" "DISABLED_SUITES")
  set(tests ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  list(JOIN arg_DISABLED_SUITES "\\;" disabled)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMVT_PROGRAM=$<TARGET_FILE:${target}> -DMVT_PREFIX=${arg_PREFIX}
            "-DMVT_DISABLED=${disabled}" -DMVT_OUTPUT=${tests} -P ${MVT_GTEST_SUITES_SCRIPT}
    BYPRODUCTS ${tests}
    VERBATIM)
  # Before the first build there is no list: a test that says so.
  file(WRITE ${include}
    "if(EXISTS [=[${tests}]=])\n"
    "  include([=[${tests}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()
