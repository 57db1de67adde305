# Fails unless the file MVT_README holds, verbatim, each of the files
# MVT_FILES (a list): the README's example is the one the tests run.
file(READ ${MVT_README} readme)
foreach(path IN LISTS MVT_FILES)
  file(READ ${path} content)
  string(STRIP "${content}" content)
  string(FIND "${readme}" "${content}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${MVT_README} does not hold ${path} as it is")
  endif()
endforeach()
