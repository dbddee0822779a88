#!/usr/bin/env bash
# Parvola for Windows, built and checked from this Linux machine:
#
#   scripts/windows.sh          everything below, building Qt for Windows first if it is not cached
#   scripts/windows.sh --cached the same, but only with a cached Qt for Windows; without one it
#                               says so in one line and exits 0
#
# 1. Qt for Windows (scripts/windows-qt.sh: built once from Debian's source, cached).
# 2. Parvola and its tests cross-built with MinGW-w64 into build/windows (Release).
# 3. The whole suite under Wine (build/windows/wine-run; offscreen platform).
# 4. The per-user installer (cpack -G NSIS): build/windows/Parvola-<version>-win64.exe.
# 5. The installer end to end under Wine and Xvfb (scripts/windows-e2e.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

cached_only=0
case "${1:-}" in
  "") ;;
  --cached) cached_only=1 ;;
  -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "windows: unknown option '$1' (see scripts/windows.sh --help)" >&2; exit 2 ;;
esac

if ((cached_only)); then
  if ! qt=$(scripts/windows-qt.sh --check); then
    echo "== Windows: skipped, no Qt for Windows is cached (./test --windows builds it once, about an hour)"
    exit 0
  fi
  scripts/setup.sh windows
else
  scripts/setup.sh windows
  qt=$(scripts/windows-qt.sh)
fi

build=build/windows
jobs=$(nproc)
# The program's and the installer's time stamps are the changelog's newest
# entry, so that the same source gives the same installer.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# cpu: the CPU seconds (user + system) of every program this script has run
# so far; `times` runs here, not in a subshell, which would not know them.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
count_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } } END { printf "%d", s }' \
    "$times_file")
}
count_cpu
started=$SECONDS started_cpu=$cpu
took() {  # took <step>: how long the step that just ended took, and its CPU time
  count_cpu
  echo "== Windows: $1 took $((SECONDS - started)) s ($((cpu - started_cpu)) s of CPU)"
  started=$SECONDS started_cpu=$cpu
}
echo "== Windows: cross-building Parvola and its tests ($build, Qt from $qt)"
# A build folder made for another Qt cannot be switched over: start it afresh.
if [[ -f $build/CMakeCache.txt ]] && ! grep -qF "$qt/" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPARVOLA_BENCH=OFF -DPARVOLA_FUZZ=OFF -DPARVOLA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$jobs"
took "the cross-build"

echo "== Windows: the test suite under Wine"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
# The suite's Wine server stays a moment after its last program: wait for it,
# so that nothing of the suite runs on.
wineserver=$(sed -n 's/^PARVOLA_WINESERVER:FILEPATH=//p' "$build/CMakeCache.txt")
for prefix in "$build"/wine-prefix "$build"/wine-prefix-display; do
  if [[ -x $wineserver && -d $prefix ]]; then WINEPREFIX=$PWD/$prefix "$wineserver" -w; fi
done
took "the suite under Wine"

echo "== Windows: the installer"
rm -f "$build"/Parvola-*-win64.exe
(cd "$build" && cpack -G NSIS >/dev/null)
installer=$(ls "$build"/Parvola-*-win64.exe)
echo "$installer ($(du -k "$installer" | cut -f1) KiB)"
took "the installer"

echo "== Windows: the installer end to end under Wine and Xvfb"
scripts/windows-e2e.sh "$installer" "$build"
took "the installer end to end"
