#!/usr/bin/env bash
# Checks the dynamic symbol table of the library: it exports exactly the
# names of the list given (made from src/exports.txt), leaves the host's
# records and services undefined (the optional services as weak
# references; both lists made from src/host/imports.txt), and needs nothing
# else but the C and C++ runtimes.
set -euo pipefail
lib=$1
exported=$2
required=$3
optional=$4
status=0

defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if ! diff <(sort "$exported") <(echo "$defined") >/tmp/mvt-exports.diff; then
  echo "exported names differ from $exported (< expected, > found):"
  cat /tmp/mvt-exports.diff
  status=1
fi

undefined=$(nm -D --undefined-only "$lib")
for name in $(cat "$required"); do
  if ! grep -qE "^ +U $name\$" <<<"$undefined"; then
    echo "host symbol $name is not an undefined reference"
    status=1
  fi
done
for name in $(cat "$optional"); do
  if ! grep -qE "^ +w $name\$" <<<"$undefined"; then
    echo "optional host service $name is not a weak reference"
    status=1
  fi
done

# Anything else undefined must come from the runtimes (versioned) or be a
# weak reference of the C runtime's start-up code.
known=$(cat "$required" "$optional" | paste -sd'|')
others=$(awk '{print $2}' <<<"$undefined" |
  grep -vE "^($known)\$" |
  grep -vE '@(GLIBC|GLIBCXX|CXXABI|GCC)_' |
  grep -vE '^(_ITM_deregisterTMCloneTable|_ITM_registerTMCloneTable|__gmon_start__)$' || true)
if [ -n "$others" ]; then
  echo "unexpected undefined symbols:"
  echo "$others"
  status=1
fi

[ $status -eq 0 ] && echo "symbol table as expected"
exit $status
