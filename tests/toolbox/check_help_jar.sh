#!/usr/bin/env bash
# The help jar holds a page for every page of the sources (help/en_US and
# its chapters' folders), named by its id, in the order of the table of
# contents that docs/reference.md follows, the overview leading to
# mvt_solve_sc; and the toolbox's start script adds it as a help chapter.
#
#   bash tests/toolbox/check_help_jar.sh <jar> <folder of the pages> <reference.md>
set -euo pipefail
jar=$1
pages=$2
reference=$3
[ -f "$jar" ] || { echo "no help jar $jar"; exit 1; }
jar=$(cd "$(dirname "$jar")" && pwd)/$(basename "$jar")
listing=$(cmake -E tar tf "$jar")
missing=0
count=0
while IFS= read -r page; do
  name=$(tr '\n' ' ' <"$page" | grep -o '<refentry[^>]* xml:id="[^"]*"' | sed 's/.*xml:id="//; s/"$//')
  count=$((count + 1))
  if ! grep -qx "scilab_en_US_help/$name.html" <<<"$listing"; then
    echo "the help jar has no page $name (${page#"$pages"/})"
    missing=1
  fi
done < <(find "$pages" -name '*.xml' | sort)
grep -qx "scilab_en_US_help/jhelpset.hs" <<<"$listing" || { echo "the help jar has no help set"; missing=1; }

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$jar")
help=$unpacked/scilab_en_US_help
# The pages of the table of contents, chapters left out, in its order.
toc=$(grep -o 'tocitem target="[^"]*"' "$help/jhelptoc.xml" | sed 's/.*="//; s/"$//' |
  grep -v '^index$' | grep -v '^section_' || true)
rendered=$(grep '^## ' "$reference" | sed 's/^## //')
if [ "$toc" != "$rendered" ]; then
  echo "the help browser's order is not the reference's:"
  diff <(echo "$toc") <(echo "$rendered") || true
  missing=1
fi
next=$(grep -o 'class="next"><a href="[^"]*"' "$help/mirvast.html" | head -1 | sed 's/.*href="//; s/"$//')
[ "$next" = mvt_solve_sc.html ] || { echo "the overview's next page is $next, not mvt_solve_sc.html"; missing=1; }
[ "$missing" -eq 0 ] && echo "help jar: $count pages, in the reference's order"
exit "$missing"
