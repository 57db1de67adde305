# The Scilab releases the configure step accepts (cmake/scilab_versions.cmake):
# for each version.h of the table, the major.minor it gives, or its refusal.
# Run with cmake -P; with MVT_HEADER set, reads that one header only.
cmake_minimum_required(VERSION 3.25)
set(versions ${CMAKE_CURRENT_LIST_DIR}/../../cmake/scilab_versions.cmake)
if(DEFINED MVT_HEADER)
  include(${versions})
  mvt_scilab_version(${MVT_HEADER} version)
  message("version ${version}")
  return()
endif()

# major, minor, what the configure step says ("refused": it fails)
set(cases 6|1|6.1 2024|1|2024.1 2025|0|2025.0 5|5|refused 2023|0|refused 2026|0|refused)
if(NOT DEFINED MVT_WORK_DIR)
  set(MVT_WORK_DIR ${CMAKE_CURRENT_BINARY_DIR})
endif()
set(dir ${MVT_WORK_DIR}/scilab_versions)
file(MAKE_DIRECTORY ${dir})
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 major)
  list(GET fields 1 minor)
  list(GET fields 2 expected)
  set(header ${dir}/version_${major}_${minor}.h)
  file(WRITE ${header} "#define SCI_VERSION_MAJOR ${major}\n#define SCI_VERSION_MINOR ${minor}\n"
    "#define SCI_VERSION_MAINTENANCE 0\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DMVT_HEADER=${header} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
  if(expected STREQUAL "refused")
    if(status EQUAL 0 OR NOT err MATCHES "is not supported.*scilab-cli and scilab-include")
      message(FATAL_ERROR "Scilab ${major}.${minor}: accepted, or refused without naming the packages: ${err}")
    endif()
  elseif(NOT status EQUAL 0 OR NOT err MATCHES "^version ${expected} $")
    message(FATAL_ERROR "Scilab ${major}.${minor}: ${expected} expected, got: ${err}")
  endif()
endforeach()
message("scilab versions: ${cases}")
