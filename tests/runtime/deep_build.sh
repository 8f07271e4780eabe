#!/usr/bin/env bash
# The kit's own build from a checkout 600 characters deep, into a build folder inside it: the
# tools, then the libraries, the start-up code and the monitor image that the tools make.
# Usage: deep_build.sh SOURCE_DIR BUILD_DIR WORK_DIR [cmake configure arguments...]
# (BUILD_DIR: the build tree running the test, never copied)
set -euo pipefail
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd) work=$3
shift 3
rm -rf "$work"
deep=$work
while [ ${#deep} -lt 600 ]; do
  left=$((600 - ${#deep} - 1))
  n=$((left > 50 ? 50 : left))
  [ $((left - n)) -eq 1 ] && n=48  # never leave one character, too few for "/" and a name
  deep="$deep/$(printf '%*s' "$n" '' | tr ' ' 'd')"
done
mkdir -p "$deep/src"
echo "checkout: ${#deep} characters"
# the tracked files as the work tree has them (no build folders)
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached |
    tar --null --ignore-failed-read -T - -cf -) | tar -xf - -C "$deep/src"
else
  skip=()
  case $bin in "$src"/?*) skip=(--exclude="./${bin#"$src"/}") ;; esac
  (cd "$src" && tar --exclude=./build --exclude='./build-*' "${skip[@]}" -cf - .) |
    tar -xf - -C "$deep/src"
fi
cmake -S "$deep/src" -B "$deep/src/build" -DKIT_TESTS=OFF -DKIT_GUI=OFF "$@" >/dev/null
cmake --build "$deep/src/build" -j 4 --target runtime_install dorn12 sld_cli
b=$deep/src/build
for f in lib/vek12/libc.e12 lib/vek12/libcd.e12 runtime/obj/debug/_startup.o12 \
  config/vek12/vu12_moni12.s19 apps/dorn12 apps/sld; do
  [ -s "$b/$f" ] || { echo "missing: $f" >&2; exit 1; }
done
rm -rf "$work"
