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
echo "== Windows: cross-building Parvola and its tests ($build, Qt from $qt)"
# A build folder made for another Qt cannot be switched over: start it afresh.
if [[ -f $build/CMakeCache.txt ]] && ! grep -qF "$qt/" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DPARVOLA_BENCH=OFF -DPARVOLA_FUZZ=OFF -DPARVOLA_SANITIZE=OFF >/dev/null
cmake --build "$build" -j"$jobs"

echo "== Windows: the test suite under Wine"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

echo "== Windows: the installer"
rm -f "$build"/Parvola-*-win64.exe
(cd "$build" && cpack -G NSIS >/dev/null)
installer=$(ls "$build"/Parvola-*-win64.exe)
echo "$installer ($(du -k "$installer" | cut -f1) KiB)"

echo "== Windows: the installer end to end under Wine and Xvfb"
scripts/windows-e2e.sh "$installer" "$build"
