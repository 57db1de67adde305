# Lays out the toolbox folder TREE from the sources in SOURCE, the host
# HOST and the library LIBRARY (run with cmake -P by toolbox/CMakeLists.txt).
#
# Every file of macros/ holds one public function, named as the file, with
# its own local functions; the files of macros/private/ hold helpers shared
# by the public functions.  Each public file is written into the tree with
# the private files appended, so that genlib makes only the public
# functions visible and every helper a local function of each.
foreach(var SOURCE TREE HOST LIBRARY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${TREE}/macros ${TREE}/lib)

file(COPY ${SOURCE}/DESCRIPTION ${SOURCE}/LICENSE ${SOURCE}/changelog.txt
          ${SOURCE}/toolbox/loader.sce ${SOURCE}/toolbox/unloader.sce
          ${SOURCE}/toolbox/cleaner.sce
     DESTINATION ${TREE})
file(COPY ${SOURCE}/etc DESTINATION ${TREE})
file(COPY ${SOURCE}/help DESTINATION ${TREE} FILES_MATCHING PATTERN "*.xml")
file(COPY ${SOURCE}/demos DESTINATION ${TREE}
     FILES_MATCHING PATTERN "*.sce" PATTERN "*.sci" PATTERN "*.gp" PATTERN "*.c")
file(COPY ${SOURCE}/hosts/scilab6/example.sce DESTINATION ${TREE}/demos)
file(COPY ${SOURCE}/tests/unit_tests DESTINATION ${TREE}/tests
     FILES_MATCHING PATTERN "*.tst" PATTERN "*.sci" PATTERN "*.sce" PATTERN "*.c" PATTERN "*.f90")
# The pure-Scilab evaluation, which a test compares the library with, and
# the benchmark's models, which a test solves.
file(COPY ${SOURCE}/bench/scilab/mvt_reference.sci ${SOURCE}/bench/solve/solve_models.sci
     DESTINATION ${TREE}/tests/unit_tests)
file(COPY ${HOST} ${LIBRARY} DESTINATION ${TREE}/lib)

file(GLOB public ${SOURCE}/macros/*.sci)
file(GLOB private ${SOURCE}/macros/private/*.sci)
set(helpers "")
foreach(file IN LISTS private)
  file(READ ${file} text)
  string(APPEND helpers "\n${text}")
endforeach()
foreach(file IN LISTS public)
  file(READ ${file} text)
  get_filename_component(name ${file} NAME)
  file(WRITE ${TREE}/macros/${name} "${text}${helpers}")
endforeach()
