#!/usr/bin/env bash
# Qt for Windows (x86_64, MinGW-w64), built once and cached, or imported.
#
#   scripts/windows-qt.sh               prints the cached Qt's prefix, building it first if needed
#   scripts/windows-qt.sh --check       prints the prefix if a matching build is cached, else fails
#   scripts/windows-qt.sh --import FILE imports a prefix that --pack packed, then prints it; a file
#                                       that does not match is refused in one line saying why,
#                                       and Qt is built instead
#   scripts/windows-qt.sh --pack FILE   packs the cached prefix into FILE (.tar.xz) and writes
#                                       FILE.sha256 beside it
#   scripts/windows-qt.sh --source DIR  fetches the source below DIR (when not there yet) and
#                                       prints the source tree's path (the installer's notices
#                                       read it)
#
# The source is Debian's own qt6-base package at the host's Qt version
# (apt-get source, with a deb-src entry added when none is there); the host's
# Qt tools (moc, rcc, uic) serve the cross build. Only what Parvola needs is
# configured. The result lives in $PARVOLA_CACHE (default
# ~/.cache/parvola) outside any build tree and is reused while its stamp
# (Qt version, options, compiler) matches. A full build takes 35 to 95
# minutes on two cores.
#
# An import checks FILE against the sha256 in FILE.sha256 (which says the
# file arrived whole; trust the place both came from), takes only plain files
# and folders under the one folder qt-<version>-mingw, and compares the
# stamp inside with what this machine would build. The prefix works wherever
# it is unpacked: Qt's toolchain file finds ours relative to itself, and the
# few absolute paths that Qt's build writes into text files (pkg-config,
# qmake's .prl/.pri and target_qt.conf, QtBuildInternalsExtra.cmake) are
# rewritten from where it was built to where it now lives. A pack is
# reproducible: names sorted, fixed times, owner 0, xz -9 in two threads.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${PARVOLA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/parvola}

mode=build file=''
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  --import|--pack)
    mode=${1#--}
    file=${2:-}
    [[ -n $file ]] || { echo "windows-qt: $1 needs a file (see scripts/windows-qt.sh --help)" >&2; exit 2; }
    ;;
  --source)
    mode=source
    file=${2:-}
    [[ -n $file ]] || { echo "windows-qt: $1 needs a folder (see scripts/windows-qt.sh --help)" >&2; exit 2; }
    ;;
  -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "windows-qt: unknown option '$1' (see scripts/windows-qt.sh --help)" >&2; exit 2 ;;
esac
say() { echo "windows-qt: $*" >&2; }

# The stamp names the cross compiler, so an import or a pack needs it
# installed to compare; a check on a machine without it finds no match.
if [[ $mode == import || $mode == pack ]]; then "$repo/scripts/setup.sh" windows; fi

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
name=qt-$upstream-mingw
prefix=$cache/$name

# fetch_source DIR: Debian's qt6-base source at $qt_version, unpacked below
# DIR (once); prints the tree's path.
fetch_source() {
  local dir=$1 src list f sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  src=$(find "$dir" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
  if [[ -n $src ]]; then
    echo "$src"
    return
  fi
  # Source entries mirror the binary ones the machine already uses.
  if ! apt-get source --print-uris "qt6-base=$qt_version" >/dev/null 2>&1; then
    echo "windows-qt: adding a deb-src entry for Debian's sources" >&2
    list=/etc/apt/sources.list.d/parvola-deb-src.sources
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
    # shellcheck source=scripts/apt.sh
    source "$repo/scripts/apt.sh"
    apt_get update -qq
  fi
  echo "windows-qt: fetching Debian's qt6-base $qt_version source" >&2
  (cd "$dir" && apt-get source -qq "qt6-base=$qt_version" >/dev/null)
  src=$(find "$dir" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
  [[ -n $src ]] || { say "apt-get source left no qt6-base-* folder in $dir"; return 1; }
  echo "$src"
}

if [[ $mode == source ]]; then
  mkdir -p "$file"
  fetch_source "$(realpath "$file")"
  exit 0
fi

cached() { [[ -f $prefix/.parvola-stamp && $(cat "$prefix/.parvola-stamp") == "$stamp_text" ]]; }

# Qt's generated toolchain file chains ours by the absolute path it had when
# Qt was configured; the copy of ours sits in the prefix, so the path is
# made relative to the toolchain file (lib/cmake/Qt6 in the prefix).
relative_toolchain() {  # relative_toolchain PREFIX
  local file=$1/lib/cmake/Qt6/qt.toolchain.cmake
  grep -q '^set(__qt_initially_configured_toolchain_file ' "$file" || {
    say "$file does not chain a toolchain file as Qt 6.4 does"
    return 1
  }
  sed -i 's|^set(__qt_initially_configured_toolchain_file .*)$|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake")|' \
    "$file"
}

# --- pack ---------------------------------------------------------------------
if [[ $mode == pack ]]; then
  cached || { say "no Qt for Windows that matches this machine is cached in $prefix; build it first (scripts/windows-qt.sh)"; exit 1; }
  mkdir -p "$(dirname "$file")"
  file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
  partial=$file.partial
  say "packing $prefix into $file"
  # Names sorted, one time for every file, owner 0, no write bit for others:
  # the same prefix packs into the same bytes anywhere.
  (cd "$cache" && LC_ALL=C tar --sort=name --format=gnu --mtime=@1700000000 --owner=0 --group=0 \
    --numeric-owner --mode=go-w -cf - "$name") | xz -9 -T2 >"$partial"
  mv "$partial" "$file"
  (cd "$(dirname "$file")" && sha256sum "$(basename "$file")" >"$(basename "$file").sha256")
  say "packed: $(du -k "$file" | cut -f1) KiB, sha256 $(cut -d' ' -f1 "$file.sha256")"
  echo "$file"
  exit 0
fi

if cached; then
  echo "$prefix"
  exit 0
fi
if [[ $mode == check ]]; then
  exit 1
fi

mkdir -p "$cache"
# One import or build at a time in a cache; a second run waits, then finds
# the first one's result.
exec 9>"$cache/.windows-qt.lock"
if ! flock -n 9; then
  say "waiting for another windows-qt.sh with the same cache ($cache)"
  flock 9
  if cached; then
    echo "$prefix"
    exit 0
  fi
fi

# --- import -------------------------------------------------------------------
# What in the stamp `theirs` differs from ours, in words; nothing when equal.
stamp_difference() {  # stamp_difference THEIRS
  local theirs=$1 field ours_value theirs_value differences=() added removed
  for field in qt compiler; do
    ours_value=$(sed -n "s/^\(.* \)\{0,1\}$field=\([^ ]*\).*/\2/p" <<<"$stamp_text")
    theirs_value=$(sed -n "s/^\(.* \)\{0,1\}$field=\([^ ]*\).*/\2/p" <<<"$theirs")
    if [[ $ours_value != "$theirs_value" ]]; then
      differences+=("$field ${theirs_value:-(none)} there, ${ours_value:-(none)} here")
    fi
  done
  added=$(LC_ALL=C comm -13 <(sed -n 's/^.* options=//p' <<<"$stamp_text" | tr ' ' '\n' | LC_ALL=C sort) \
    <(sed -n 's/^.* options=//p' <<<"$theirs" | tr ' ' '\n' | LC_ALL=C sort) | paste -sd' ')
  removed=$(LC_ALL=C comm -23 <(sed -n 's/^.* options=//p' <<<"$stamp_text" | tr ' ' '\n' | LC_ALL=C sort) \
    <(sed -n 's/^.* options=//p' <<<"$theirs" | tr ' ' '\n' | LC_ALL=C sort) | paste -sd' ')
  [[ -z $added ]] || differences+=("options only there: $added")
  [[ -z $removed ]] || differences+=("options only here: $removed")
  local joined='' difference
  for difference in "${differences[@]}"; do joined+="${joined:+; }$difference"; done
  echo "$joined"
}

# Moves the unpacked prefix at `from` to `prefix`, rewriting the absolute
# paths of where it was built (its prefix and the cache that held it, for
# the build and source folders named in .prl and .pri files) to where it now
# lives. Binaries keep the source paths compiled into them (assert messages):
# nothing reads them as paths.
relocate() {  # relocate UNPACKED_PREFIX
  local from=$1 old_prefix old_root new_root conf host left
  old_prefix=$(sed -n 's/^ *set(qtbi_orig_prefix "\(.*\)")$/\1/p' \
    "$from/lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake" 2>/dev/null | head -n1)
  [[ $old_prefix == /* ]] || { say "$file: the prefix does not say where it was built (QtBuildInternalsExtra.cmake)"; return 1; }
  old_root=$(dirname "$old_prefix")
  new_root=$(dirname "$prefix")
  conf=$from/bin/target_qt.conf
  host=''
  if [[ -f $conf ]]; then
    # HostPrefix is relative to bin/, HostData to HostPrefix: where they point
    # depends on how deep the prefix lies, so both are computed afresh.
    host=$(sed -n 's/^HostPrefix=//p' "$conf")
    host=$(realpath -m "$old_prefix/bin/$host")
  fi
  if [[ $old_prefix != "$prefix" || $old_root != "$new_root" ]]; then
    grep -rIlZ -F -e "$old_prefix" -e "$old_root/" "$from" | grep -zv '/bin/target_qt\.conf$' |
      OLD_PREFIX=$old_prefix NEW_PREFIX=$prefix OLD_ROOT=$old_root/ NEW_ROOT=$new_root/ \
        xargs -0 -r perl -pi -e 's/\Q$ENV{OLD_PREFIX}\E/$ENV{NEW_PREFIX}/g; s/\Q$ENV{OLD_ROOT}\E/$ENV{NEW_ROOT}/g'
  fi
  if [[ -n $host ]]; then
    sed -i -e "s|^HostPrefix=.*|HostPrefix=$(realpath -m --relative-to="$prefix/bin" "$host")|" \
      -e "s|^HostData=.*|HostData=$(realpath -m --relative-to="$host" "$prefix")|" "$conf"
  fi
  relative_toolchain "$from" || return 1
  if [[ $old_root != "$new_root" ]]; then
    left=$(grep -rIl -F "$old_root/" "$from" | sed "s|^$from/||" | paste -sd' ')
    [[ -z $left ]] || { say "$file: still names $old_root after the rewrite: $left"; return 1; }
  fi
}

import() {
  local expected actual members types theirs difference unpack
  [[ -f $file ]] || { say "$file: no such file"; return 1; }
  [[ -f $file.sha256 ]] || { say "$file: no $file.sha256 beside it to check it against"; return 1; }
  expected=$(head -n1 "$file.sha256" | cut -d' ' -f1)
  actual=$(sha256sum "$file" | cut -d' ' -f1)
  [[ $actual == "$expected" ]] || { say "$file: sha256 $actual, but $(basename "$file").sha256 says ${expected:-nothing}"; return 1; }
  # Only plain files and folders, all under the prefix's one folder.
  members=$(tar -tJf "$file" | awk -v top="$name" '
    (!(index($0, top "/") == 1 || $0 == top) || $0 ~ /(^|\/)\.\.(\/|$)/) && shown++ < 3' | paste -sd' ')
  [[ -z $members ]] || { say "$file: holds more than $name/ ($members); not a prefix that --pack made"; return 1; }
  types=$(tar -tvJf "$file" | cut -c1 | LC_ALL=C sort -u | tr -d '\nd-')
  [[ -z $types ]] || { say "$file: holds links or special files ($types); not a prefix that --pack made"; return 1; }
  theirs=$(tar -xJOf "$file" "$name/.parvola-stamp" 2>/dev/null || true)
  [[ -n $theirs ]] || { say "$file: no $name/.parvola-stamp in it; not a prefix that --pack made"; return 1; }
  difference=$(stamp_difference "$theirs")
  [[ -z $difference ]] || { say "$file does not match this machine: $difference"; return 1; }

  unpack=$(mktemp -d "$cache/.import.XXXXXX")
  trap 'rm -rf "$unpack"' EXIT
  say "importing $file into $prefix"
  tar -xJf "$file" -C "$unpack" --no-same-owner || { say "$file: cannot unpack it into $unpack"; return 1; }
  relocate "$unpack/$name" || return 1
  if [[ -e $prefix ]]; then mv "$prefix" "$unpack/replaced" || return 1; fi
  mv "$unpack/$name" "$prefix" || return 1
  rm -rf "$unpack"
  trap - EXIT
}

if [[ $mode == import ]]; then
  if import; then
    echo "$prefix"
    exit 0
  fi
  say "building Qt for Windows instead"
fi

# --- build --------------------------------------------------------------------
"$repo/scripts/setup.sh" windows

work=$cache/work-$upstream
mkdir -p "$work"
src=$(fetch_source "$work")

# A copy of our toolchain file in the prefix, which Qt's chains (made
# relative below), so that the cache depends on no checkout.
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
echo "windows-qt: building (35 to 95 minutes on two cores; log: $work/build.log)" >&2
cmake --build "$build" -j"$(nproc)" > "$work/build.log" 2>&1 || {
  tail -n 40 "$work/build.log" >&2
  echo "windows-qt: build failed; the whole log is $work/build.log" >&2
  exit 1
}
cmake --install "$build" > "$work/install.log" 2>&1
relative_toolchain "$prefix"
printf '%s' "$stamp_text" > "$prefix/.parvola-stamp"
echo "windows-qt: Qt for Windows built in $(( $(date +%s) - start )) s" >&2
rm -rf "$build"
echo "$prefix"
