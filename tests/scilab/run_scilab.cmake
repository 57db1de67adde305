# Runs the command that follows this script on cmake's command line (the
# Scilab runner, tools/run-scilab.sh), with the file MVT_INPUT (if given) as its standard input, and fails unless it
# ends with the status MVT_EXIT_STATUS.
set(command)
set(after_script FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  if(after_script)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" MATCHES "run_scilab\\.cmake$")
    set(after_script TRUE)
  endif()
endforeach()
set(input)
set(attempts 1)
if(MVT_INPUT)
  set(input INPUT_FILE ${MVT_INPUT})
  # scilab-cli reading its commands from a pipe now and then stops reading
  # them and waits for ever, with or without our library (about one run in
  # 25 on a loaded machine): such a run is abandoned and made again.
  set(attempts 3)
endif()
foreach(attempt RANGE 1 ${attempts})
  execute_process(COMMAND ${command} ${input} RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status MATCHES "timeout")
    break()
  endif()
  message(STATUS "attempt ${attempt}: ${status}")
endforeach()
if(NOT "${status}" STREQUAL "${MVT_EXIT_STATUS}")
  message(FATAL_ERROR "ended with status ${status}, ${MVT_EXIT_STATUS} expected")
endif()
