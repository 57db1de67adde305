# Lays out the toolbox folder TREE from the sources in SOURCE, the host
# HOST and the library LIBRARY, built for Scilab SCILAB_VERSION (its
# major.minor, which DESCRIPTION names), run with cmake -P by
# toolbox/CMakeLists.txt.
# PATCHELF, when set, is patchelf: the libraries that the host needs and
# that neither Scilab nor the C/C++ runtime provides are copied into lib/
# with the RUNPATH $ORIGIN, and their copyright files into licences/.
#
# Every file of macros/ holds one public function, named as the file, with
# its own local functions; the files of macros/private/ hold helpers shared
# by the public functions.  Each public file is written into the tree with
# the private files it uses appended (see below), so that genlib makes only
# the public functions visible and every helper a local function of each.
foreach(var SOURCE TREE HOST LIBRARY SCILAB_VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "assemble.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${TREE}/macros ${TREE}/lib)

configure_file(${SOURCE}/DESCRIPTION ${TREE}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/LICENSE ${SOURCE}/changelog.txt
          ${SOURCE}/toolbox/loader.sce ${SOURCE}/toolbox/unloader.sce
          ${SOURCE}/toolbox/cleaner.sce
     DESTINATION ${TREE})
file(COPY ${SOURCE}/etc DESTINATION ${TREE})
# The functions that etc/mirvast.start registers: the host's list of them.
file(READ ${SOURCE}/vocabulary/gateways.h gateways_header)
string(REGEX MATCH "gateway_functions\\[\\] = {[^}]*}" gateway_list "${gateways_header}")
string(REGEX MATCHALL "\"mvt_[a-z_A-Z]+\"" gateway_names "${gateway_list}")
if(NOT gateway_names)
  message(FATAL_ERROR "assemble.cmake: no function names in vocabulary/gateways.h")
endif()
list(JOIN gateway_names ", " MVT_GATEWAY_FUNCTIONS)
configure_file(${SOURCE}/etc/mirvast.start ${TREE}/etc/mirvast.start @ONLY)
# The pages as the help builder reads them: a folder is a chapter, its
# CHAPTER file holds its title, and the pages of a folder come in the order
# of their file names.  The tree's old pages go first, so that a page moved
# or renamed is not built twice.
file(REMOVE_RECURSE ${TREE}/help)
file(COPY ${SOURCE}/help DESTINATION ${TREE} FILES_MATCHING PATTERN "*.xml" PATTERN "CHAPTER")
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

# What the host needs, as the dynamic linker finds it, less Scilab's own
# libraries (libsci*, whose own needs are Scilab's business), the C/C++
# runtime and the library.  L-BFGS-B and what it needs (gfortran's
# runtime, BLAS, LAPACK) remain.  In Scilab those Scilab also loads are
# taken from Scilab, one copy per name; the copies serve a Scilab that
# lacks them.
if(PATCHELF)
  file(GET_RUNTIME_DEPENDENCIES
    LIBRARIES ${HOST}
    RESOLVED_DEPENDENCIES_VAR needed
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    PRE_EXCLUDE_REGEXES
      "^libsci"
      "^(libc|libm|libstdc\\+\\+|libgcc_s|libpthread|libdl|librt|ld-linux[-a-z0-9_]*)\\.so"
      "^libmirvast")
  if(unresolved)
    message(FATAL_ERROR "assemble.cmake: the host needs ${unresolved}, which the dynamic linker does not find")
  endif()
  file(MAKE_DIRECTORY ${TREE}/licences)
  foreach(path IN LISTS needed)
    get_filename_component(name ${path} NAME)
    file(REAL_PATH ${path} file)
    file(COPY_FILE ${file} ${TREE}/lib/${name})
    execute_process(COMMAND ${PATCHELF} --set-rpath "$ORIGIN" ${TREE}/lib/${name}
                    COMMAND_ERROR_IS_FATAL ANY)
    # The Debian package that holds the file, and its copyright file.
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE status
                    ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ":.*" "" package "${owner}")
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT status EQUAL 0 OR NOT EXISTS ${copyright})
      message(FATAL_ERROR "assemble.cmake: no package's copyright file for ${file}")
    endif()
    execute_process(COMMAND dpkg-query -W --showformat=\${Version} ${package} OUTPUT_VARIABLE version
                    COMMAND_ERROR_IS_FATAL ANY)
    file(READ ${copyright} text)
    file(WRITE ${TREE}/licences/${name}.txt
      "lib/${name} is ${file} of the Debian package ${package} ${version}; its copyright file:\n\n${text}")
  endforeach()
endif()

# The private files of one public function's family, mvt_solve_*.sci (the
# methods and options of mvt_solve_sc) and mvt_check_*.sci (the options
# of mvt_check_sc), are appended to the public files of that family only;
# the others (mvt_internal.sci, mvt_options.sci) to every public file.
file(GLOB public ${SOURCE}/macros/*.sci)
file(GLOB private ${SOURCE}/macros/private/*.sci)
foreach(file IN LISTS public)
  file(READ ${file} text)
  get_filename_component(name ${file} NAME)
  foreach(helper IN LISTS private)
    get_filename_component(helper_name ${helper} NAME)
    string(REGEX MATCH "^mvt_(solve|check)_" family "${helper_name}")
    if(family AND NOT name MATCHES "^${family}")
      continue()
    endif()
    file(READ ${helper} helper_text)
    string(APPEND text "\n${helper_text}")
  endforeach()
  file(WRITE ${TREE}/macros/${name} "${text}")
endforeach()
