#!/usr/bin/env bash
# Builds Qt for Windows (x86_64, MinGW-w64) once and caches it.
#
#   scripts/windows-qt.sh          prints the cached Qt's prefix, building it first if needed
#   scripts/windows-qt.sh --check  prints the prefix if a matching build is cached, else fails
#   scripts/windows-qt.sh --source DIR
#                                  fetches the source below DIR (when not there yet) and prints
#                                  the source tree's path (scripts/windows-notices.sh reads it)
#
# The source is Debian's own qt6-base package at the host's Qt version
# (apt-get source, with a deb-src entry added when none is there); the host's
# Qt tools (moc, rcc, uic) serve the cross build. Only what Parvola needs is
# configured. The result lives in $PARVOLA_CACHE (default
# ~/.cache/parvola) outside any build tree and is reused while its stamp
# (Qt version, options, compiler) matches. A full build takes about half an
# hour on two cores.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${PARVOLA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parvola}

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
if [[ -z $qt_version ]]; then
  echo "windows-qt: the host's Qt (qt6-base-dev) is not installed; run scripts/setup.sh first" >&2
  exit 1
fi
upstream=${qt_version%%+*}            # 6.4.2+dfsg-10 -> 6.4.2
upstream=${upstream#*:}

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_MANUAL_TESTS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  # Core, Gui, Widgets, Network, Test; nothing else.
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF -DFEATURE_sql_sqlite=OFF
  -DFEATURE_testlib_selfcover=OFF -DFEATURE_itemmodeltester=OFF
  # The 6.4 windows platform plugin does not build without OpenGL; it is
  # configured as dynamic OpenGL (loaded at run time, nothing linked).
  -DFEATURE_opengl_dynamic=ON
  # Bundled third-party code where the target has no library of its own.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
)
compiler=$(x86_64-w64-mingw32-g++-posix -dumpfullversion 2>/dev/null || echo none)
stamp_text="qt=$qt_version compiler=mingw-posix-$compiler options=${options[*]}"
prefix=$cache/qt-$upstream-mingw

# fetch_source DIR: Debian's qt6-base source at $qt_version, unpacked below
# DIR with Debian's patches applied (once); prints the tree's path.
fetch_source() {
  local dir=$1 src sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  src=$(find "$dir" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
  if [[ -n $src ]]; then
    echo "$src"
    return
  fi
  # Source entries mirror the binary ones the machine already uses.
  if ! apt-get source --print-uris "qt6-base=$qt_version" >/dev/null 2>&1; then
    echo "windows-qt: adding a deb-src entry for Debian's sources" >&2
    local list=/etc/apt/sources.list.d/parvola-deb-src.sources f
    {
      for f in /etc/apt/sources.list.d/*.sources; do
        [[ $f == "$list" ]] && continue
        sed -n '/^Types:.*\bdeb\b/,/^$/p' "$f" | sed 's/^Types:.*/Types: deb-src/'
        echo
      done
    } | "${sudo_cmd[@]}" tee "$list.new" >/dev/null
    if [[ -f /etc/apt/sources.list ]] && grep -q '^deb ' /etc/apt/sources.list; then
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/parvola-deb-src.list >/dev/null
    fi
    "${sudo_cmd[@]}" mv "$list.new" "$list"
    "${sudo_cmd[@]}" apt-get update -qq
  fi
  echo "windows-qt: fetching Debian's qt6-base $qt_version source" >&2
  (cd "$dir" && apt-get source -qq "qt6-base=$qt_version" >/dev/null)
  src=$(find "$dir" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
  [[ -n $src ]] || { echo "windows-qt: apt-get source left no qt6-base-* folder in $dir" >&2; return 1; }
  echo "$src"
}

if [[ ${1:-} == --source ]]; then
  [[ -n ${2:-} ]] || { echo "windows-qt: --source needs a folder" >&2; exit 2; }
  mkdir -p "$2"
  fetch_source "$(realpath "$2")"
  exit 0
fi
if [[ -f $prefix/.parvola-stamp ]] && [[ $(cat "$prefix/.parvola-stamp") == "$stamp_text" ]]; then
  echo "$prefix"
  exit 0
fi
if [[ ${1:-} == --check ]]; then
  exit 1
fi

"$repo/scripts/setup.sh" windows

work=$cache/work-$upstream
mkdir -p "$work"
src=$(fetch_source "$work")

# Qt's generated toolchain file chains ours by absolute path: keep a copy in
# the prefix, so the cache does not depend on this checkout staying put.
rm -rf "$prefix"
mkdir -p "$prefix"
cp "$repo/cmake/toolchains/mingw-w64.cmake" "$prefix/mingw-w64.cmake"

echo "windows-qt: configuring Qt $upstream for Windows into $prefix" >&2
build=$work/build
rm -rf "$build"
start=$(date +%s)
cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  "${options[@]}" > "$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    echo "windows-qt: configure failed; the whole log is $work/configure.log" >&2
    exit 1
  }
echo "windows-qt: building (about half an hour on two cores; log: $work/build.log)" >&2
cmake --build "$build" -j"$(nproc)" > "$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "windows-qt: build failed; the whole log is $work/build.log" >&2
  exit 1
}
cmake --install "$build" > "$work/install.log" 2>&1
printf '%s' "$stamp_text" > "$prefix/.parvola-stamp"
echo "windows-qt: Qt for Windows built in $(( $(date +%s) - start )) s" >&2
rm -rf "$build"
echo "$prefix"
