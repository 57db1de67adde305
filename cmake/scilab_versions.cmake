# The Scilab releases the host is built for, and how a release is named.
# What changed between them is taken from Scilab's installed headers (the
# gateway types of c_gateway_prototype.h) and from the libraries found: the
# sonames, libsci*.so.6 or libsci*.so.2024, follow.
#
# Verified (built, every test run, CI): 6.1 (Debian 12) and 2024.1
# (Debian 13).  2025 is accepted: the headers the host uses are those of
# 2024; no 2025 has been tried.
set(MVT_SCILAB_MAJORS 6 2024 2025)

# The "major.minor" of the Scilab whose version.h is at header, into var;
# a release outside MVT_SCILAB_MAJORS fails the configure step.
function(mvt_scilab_version header var)
  file(STRINGS ${header} major REGEX "define SCI_VERSION_MAJOR ")
  file(STRINGS ${header} minor REGEX "define SCI_VERSION_MINOR ")
  string(REGEX REPLACE ".*MAJOR +([0-9]+).*" "\\1" major "${major}")
  string(REGEX REPLACE ".*MINOR +([0-9]+).*" "\\1" minor "${minor}")
  if(NOT major IN_LIST MVT_SCILAB_MAJORS)
    list(JOIN MVT_SCILAB_MAJORS ", " known)
    message(FATAL_ERROR "Scilab ${major}.${minor} (${header}) is not supported: the host builds "
      "for Scilab ${known}.  Install Debian's scilab-cli and scilab-include of a supported "
      "release, or configure with -DMVT_SCILAB=OFF to build without the Scilab host and toolbox")
  endif()
  set(${var} "${major}.${minor}" PARENT_SCOPE)
endfunction()
