#!/usr/bin/env bash
# The project on Debian 13 "trixie", whose Scilab is 2024.1, beside this
# machine's own release: in a chroot made by debootstrap from the Debian
# package archive that this machine's apt sources name, installs what the
# build, the Scilab tests and the demo need (tools/install-deps.sh
# --build), builds everything with warnings as errors, runs the Scilab and
# soak tests (the .tst tests, the end-to-end scripts, the archive installed
# by ATOMS, the help jar, demo_gui, the benchmarks' smoke runs) and
# demos/run.sh.  The C++ unit tests, which do not depend on Scilab, run on
# this machine only.
#
# The chroot is kept between runs (apt-get runs in it only when a package
# is missing); remove its folder to start from a fresh one.  Needs root
# (debootstrap, chroot, mount).  On Debian 13 itself there is nothing to
# add: tools/test.sh has run everything on its Scilab.
#
# Environment:
#   MVT_DEBIAN13_ROOT   the chroot (default /var/cache/mirvast/debian13)
#   MVT_DEBIAN_MIRROR   the package archive (default: this machine's, from
#                       its apt sources)
#   MVT_BUILD_DIR       the build folder; the chroot's build is its
#                       debian13/ (MVT_DEBIAN13_BUILD_DIR)
#   MVT_JOBS            parallel jobs (default: nproc)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MVT_BUILD_DIR:-$root/build}
target=${MVT_DEBIAN13_ROOT:-/var/cache/mirvast/debian13}
target_build=${MVT_DEBIAN13_BUILD_DIR:-$build/debian13}
jobs=${MVT_JOBS:-$(nproc)}
suite=trixie

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ "$codename" = "$suite" ]; then
  echo "run-debian13.sh: this machine is Debian 13: its own run covers it"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=MVT_DEBIAN13_ROOT,MVT_DEBIAN_MIRROR,MVT_BUILD_DIR,MVT_DEBIAN13_BUILD_DIR,MVT_JOBS \
    bash "$0" "$@"
fi

# The URI of the first enabled "deb" source of this machine's own release
# with the component main, from sources.list files (one line per source)
# and .sources files (deb822 stanzas).
host_mirror() {
  local list
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk -v suite="$codename" '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit }
      }' "$list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    [ -f "$list" ] || continue
    awk -v suite="$codename" '
      function has(words, word,   n, w, k) {
        n = split(words, w, /[ \t]+/)
        for (k = 1; k <= n; k++) if (w[k] == word) return 1
        return 0
      }
      function stanza() {
        if (!found && has(types, "deb") && has(suites, suite) && has(components, "main") && enabled != "no")
          { split(uris, u, /[ \t]+/); print u[1]; found = 1; exit }
        types = uris = suites = components = ""; enabled = "yes"
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { stanza(); next }
      {
        field = tolower($0); sub(/:.*/, "", field)
        value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (field == "types") types = value
        else if (field == "uris") uris = value
        else if (field == "suites") suites = value
        else if (field == "components") components = value
        else if (field == "enabled") enabled = tolower(value)
      }
      END { stanza() }' "$list"
  done
}

mirror=${MVT_DEBIAN_MIRROR:-$(host_mirror | head -1)}
if [ -z "$mirror" ]; then
  echo "run-debian13.sh: no source of $codename with main in /etc/apt: set MVT_DEBIAN_MIRROR" >&2
  exit 1
fi

bash "$root/tools/install-deps.sh" debootstrap

# One run at a time per chroot.
mkdir -p "$(dirname "$target")"
exec 9>"$target.lock"
flock 9

if [ ! -x "$target/usr/bin/apt-get" ]; then
  echo "--- debootstrap $suite from $mirror into $target"
  rm -rf "$target.new"
  debootstrap --variant=minbase "$suite" "$target.new" "$mirror"
  rm -rf "$target"
  mv "$target.new" "$target"
fi
# What apt in the chroot reaches: the mirror of this run, by this
# machine's resolver.
echo "deb $mirror $suite main" > "$target/etc/apt/sources.list"
cp /etc/resolv.conf "$target/etc/resolv.conf"

# The sources and the build, at fixed places inside.
mounts=(proc dev mirvast/src mirvast/build)
teardown() {
  local m
  for m in "${mounts[@]}"; do
    if mountpoint -q "$target/$m"; then
      umount -R "$target/$m" || umount -R -l "$target/$m"
    fi
  done
}
teardown  # what a run that was killed left
trap teardown EXIT
mkdir -p "$target/mirvast/src" "$target/mirvast/build" "$target_build"
mount -t proc proc "$target/proc"
mount --rbind /dev "$target/dev"
mount --make-rslave "$target/dev"
mount --bind "$root" "$target/mirvast/src"
mount --bind "$target_build" "$target/mirvast/build"

inside() {
  chroot "$target" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin MVT_BUILD_DIR=/mirvast/build \
    bash -c "set -euo pipefail; cd /mirvast/src; $1"
}

echo "--- Debian 13: packages"
inside "bash tools/install-deps.sh --build"
echo "--- Debian 13: build"
inside "cmake -S . -B /mirvast/build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMVT_WERROR=ON
        cmake --build /mirvast/build -j$jobs"
echo "--- Debian 13: the Scilab and soak tests"
inside "ctest --test-dir /mirvast/build --output-on-failure -j$jobs -L 'scilab|soak|bench'"
echo "--- Debian 13: the demo"
inside "bash demos/run.sh"
echo "run-debian13.sh: Debian 13 built, its Scilab tests passed, the demo ran"
