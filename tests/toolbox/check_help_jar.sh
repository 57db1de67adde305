#!/usr/bin/env bash
# The help jar holds a page for every help/en_US/*.xml of the sources, and
# the toolbox's start script adds it as a help chapter.
#
#   bash tests/toolbox/check_help_jar.sh <jar> <folder of the pages>
set -euo pipefail
jar=$1
pages=$2
[ -f "$jar" ] || { echo "no help jar $jar"; exit 1; }
listing=$(cmake -E tar tf "$jar")
missing=0
for page in "$pages"/*.xml; do
  name=$(basename "$page" .xml)
  if ! grep -qx "scilab_en_US_help/$name.html" <<<"$listing"; then
    echo "the help jar has no page $name"
    missing=1
  fi
done
grep -qx "scilab_en_US_help/jhelpset.hs" <<<"$listing" || { echo "the help jar has no help set"; missing=1; }
[ "$missing" -eq 0 ] && echo "help jar: $(ls "$pages"/*.xml | wc -l) pages"
exit "$missing"
