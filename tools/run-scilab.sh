#!/usr/bin/env bash
# The one way the project runs Scilab without a user: the tests, the
# benchmark, the demo, the toolbox build and valgrind all start it here.
#
#   bash tools/run-scilab.sh script.sce [arguments of Scilab...]
#   bash tools/run-scilab.sh -e 'instructions' [arguments of Scilab...]
#   bash tools/run-scilab.sh - [arguments of Scilab...] < session.sce
#
# Scilab runs with no banner, no user startup file, English messages and a
# UTF-8 locale, in a home of its own (scilab-cli needs HOME and writes its
# history there) whose SCIHOME is <home>/scihome, and quits at the end.  An
# error that the script does not catch ends it with status 1.  With "-",
# the standard input is typed at the prompt line by line, as by a user, and
# the session ends with it.
#
# Environment:
#   MVT_SCILAB_HOME      the home to use and keep (default: a fresh one,
#                        removed at the end); two runs that share a SCIHOME,
#                        as an installed toolbox needs, give the same one
#   MVT_SCILAB_JAVA=1    scilab-adv-cli in a virtual display (xvfb-run), for
#                        what needs Java, such as the help builder
#   MVT_SCILAB_VALGRIND  valgrind options: Scilab runs under valgrind's
#                        memcheck (scilab-cli -profiling) with them
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: run-scilab.sh script.sce | -e instructions | - [arguments of Scilab...]" >&2
  exit 2
fi
if [ "$1" = -e ]; then
  [ $# -ge 2 ] || { echo "run-scilab.sh: -e needs instructions" >&2; exit 2; }
  what=(-e "$2" -quit)
  shift 2
elif [ "$1" = - ]; then
  what=()
  shift
else
  what=(-f "$1" -quit)
  shift
fi

home=${MVT_SCILAB_HOME:-}
if [ -z "$home" ]; then
  home=$(mktemp -d "${TMPDIR:-/tmp}/mvt-scilab.XXXXXX")
  trap 'rm -rf "$home"' EXIT
fi
mkdir -p "$home/scihome"
export HOME=$home LANG=C.UTF-8 LC_ALL=C.UTF-8

program=(scilab-cli)
[ "${MVT_SCILAB_JAVA:-0}" = 1 ] && program=(xvfb-run -a scilab-adv-cli)
if [ -n "${MVT_SCILAB_VALGRIND:-}" ]; then
  # -profiling starts Scilab under valgrind and passes it SCILAB_VALGRIND_OPT
  # after options of its own (later options win).
  export SCILAB_VALGRIND_OPT=$MVT_SCILAB_VALGRIND
  program+=(-profiling)
fi
command=("${program[@]}" -nb -nouserstartup -l en -scihome "$home/scihome" "${what[@]}" "$@")
# With a home given, Scilab takes this process's place, so that whoever
# stops this script (a timeout) stops Scilab; a fresh home is removed by
# the trap afterwards.
[ -n "${MVT_SCILAB_HOME:-}" ] && exec "${command[@]}"
"${command[@]}"
