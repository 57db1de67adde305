#!/usr/bin/env bash
# Checks the tables of mirvast.dll: it exports exactly the routines of the
# list given (made from src/exports.txt), no data, and imports from
# LibScilab.dll exactly the host's records and services (the list given,
# made from src/host/imports.txt).
set -euo pipefail
dll=$1
exported=$2
required=$3
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
status=0
table=$("$objdump" -p "$dll")

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" |
  sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
if ! diff <(sort "$exported") <(echo "$exports") >/tmp/mvt-dll-exports.diff; then
  echo "exports differ from $exported (< expected, > found):"
  cat /tmp/mvt-dll-exports.diff
  status=1
fi

imports=$(sed -n '/DLL Name: LibScilab.dll/,/^$/p' <<<"$table" |
  awk 'NR > 2 && NF >= 3 {print $3}' | sort)
if ! diff <(sort "$required") <(echo "$imports") >/tmp/mvt-dll-imports.diff; then
  echo "imports from LibScilab.dll differ from $required (< expected, > found):"
  cat /tmp/mvt-dll-imports.diff
  status=1
fi

# The records are imported as data: the library reaches them through the
# import address table, never through a code thunk.
for record in stack_ intersci_ com_; do
  if "${objdump/objdump/nm}" "$dll" 2>/dev/null | grep -qE " T ${record}\$"; then
    echo "record $record has a code thunk"
    status=1
  fi
done

[ $status -eq 0 ] && echo "DLL tables as expected"
exit $status
