#!/usr/bin/env bash
# scripts/windows-qt.sh --pack and --import, on a stand-in for a Qt prefix,
# with stand-ins for the tools that would build, install or fetch anything
# (set-up, dpkg-query, the cross compiler, cmake), so that it runs anywhere
# in seconds and changes nothing outside its temporary folder:
#
#   - a built prefix chains our toolchain file relative to itself;
#   - a pack is reproducible: the same prefix packs into the same bytes,
#     whatever its files' times and group write bits;
#   - an import at another path rewrites every path of where the prefix was
#     built, in text files only, and computes target_qt.conf's host paths
#     afresh; importing what is cached already unpacks nothing;
#   - a file that does not match (its sha256, its stamp, what it holds) is
#     refused in one line saying what differs, and the script goes on to
#     build Qt (here: up to the configure step, which the stand-in fails).
set -euo pipefail
script=$(cd "$(dirname "$0")/../../scripts" && pwd)/windows-qt.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

# --- stand-ins ------------------------------------------------------------
mkdir -p "$work/repo/scripts" "$work/repo/cmake/toolchains" "$work/bin"
cp "$script" "$work/repo/scripts/windows-qt.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/repo/scripts/setup.sh"
echo '# our toolchain' >"$work/repo/cmake/toolchains/mingw-w64.cmake"
cat >"$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
printf '%s' "${QT_VERSION:-6.4.2+dfsg-10}"
EOF
cat >"$work/bin/x86_64-w64-mingw32-g++-posix" <<'EOF'
#!/bin/sh
echo "${COMPILER_VERSION:-12-posix}"
EOF
# cmake: configures (or fails to, with CMAKE_FAILS=1), builds nothing, and
# installs what Qt's install writes with absolute paths in it.
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
set -eu
echo "cmake $*" >>"$CMAKE_LOG"
if [[ $1 == -S ]]; then
  [[ -z ${CMAKE_FAILS:-} ]] || exit 1
  for a in "$@"; do [[ $a == -DCMAKE_INSTALL_PREFIX=* ]] && echo "${a#*=}" >"$CMAKE_LOG.prefix"; done
  exit 0
fi
[[ $1 == --install ]] || exit 0
p=$(cat "$CMAKE_LOG.prefix") root=$(dirname "$(cat "$CMAKE_LOG.prefix")")
mkdir -p "$p/lib/cmake/Qt6" "$p/lib/cmake/Qt6BuildInternals" "$p/lib/pkgconfig" "$p/mkspecs/modules" "$p/bin"
printf 'set(__qt_initially_configured_toolchain_file "%s/mingw-w64.cmake")\ninclude(x)\n' "$p" \
  >"$p/lib/cmake/Qt6/qt.toolchain.cmake"
printf 'if(X)\n    set(qtbi_orig_prefix "%s")\nendif()\n' "$p" >"$p/lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake"
printf 'prefix=%s\nlibdir=${prefix}/lib\n' "$p" >"$p/lib/pkgconfig/Qt6Core.pc"
printf 'QMAKE_PRL_BUILD_DIR = %s/work-6.4.2/build/src/corelib\n' "$root" >"$p/lib/Qt6Core.prl"
printf 'QMAKE_INCDIR_LIBPNG = %s/work-6.4.2/src/3rdparty/libpng\n' "$root" >"$p/mkspecs/modules/qt_ext_libpng.pri"
printf '[Paths]\nPrefix=../\nHostPrefix=%s\nHostData=%s\n' \
  "$(realpath -m --relative-to="$p/bin" /usr)" "$(realpath -m --relative-to=/usr "$p")" >"$p/bin/target_qt.conf"
printf 'MZ\0\0%s/work-6.4.2/src/corelib/qfile.cpp\0' "$root" >"$p/bin/Qt6Core.dll"
EOF
chmod +x "$work/bin/"* "$work/repo/scripts/"*
export PATH=$work/bin:$PATH CMAKE_LOG=$work/cmake.log
qt() { "$work/repo/scripts/windows-qt.sh" "$@"; }

# A built prefix in cache A, with the source folder the build looks for.
a=$work/a/cache
mkdir -p "$a/work-6.4.2/qt6-base-6.4.2+dfsg"
prefix_a=$(PARVOLA_CACHE=$a qt 2>/dev/null)
[[ $prefix_a == "$a/qt-6.4.2-mingw" ]] || fail "the build printed '$prefix_a'"
grep -qxF 'set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake")' \
  "$prefix_a/lib/cmake/Qt6/qt.toolchain.cmake" &&
  ok "a built prefix chains our toolchain file relative to itself" ||
  fail "the built toolchain file says: $(head -n1 "$prefix_a/lib/cmake/Qt6/qt.toolchain.cmake")"

# --- pack -----------------------------------------------------------------
# A prefix as another machine built it: absolute paths of its own (the
# toolchain line as Qt writes it, too).
sed -i "1s|.*|set(__qt_initially_configured_toolchain_file \"$prefix_a/mingw-w64.cmake\")|" \
  "$prefix_a/lib/cmake/Qt6/qt.toolchain.cmake"
archive=$work/out/qt-6.4.2-mingw.tar.xz
PARVOLA_CACHE=$a qt --pack "$archive" >/dev/null 2>&1 || fail "--pack failed"
first=$(cut -d' ' -f1 "$archive.sha256")
[[ $(sha256sum "$archive" | cut -d' ' -f1) == "$first" ]] || fail "$archive.sha256 does not hold the archive's sha256"
[[ $(cut -d' ' -f3 "$archive.sha256") == qt-6.4.2-mingw.tar.xz ]] || fail "$archive.sha256 names another file"
find "$prefix_a" -exec touch -d '2001-02-03 04:05:06' {} + -exec chmod g+w {} +
PARVOLA_CACHE=$a qt --pack "$work/again.tar.xz" >/dev/null 2>&1
[[ $(cut -d' ' -f1 "$work/again.tar.xz.sha256") == "$first" ]] &&
  ok "the same prefix packs into the same bytes (other times, group write bits)" || fail "a second pack differs"
bad_listing=$(tar -tvJf "$archive" | awk '$2 != "0/0"' | head -n1)
[[ -z $bad_listing ]] || fail "a member not owned by 0/0: $bad_listing"
PARVOLA_CACHE=$work/nothing qt --pack "$work/x.tar.xz" 2>"$work/err" && fail "--pack without a cached prefix succeeded"
grep -q "no Qt for Windows that matches this machine is cached" "$work/err" &&
  ok "--pack without a cached prefix says so" || fail "--pack without a cached prefix: $(cat "$work/err")"

# --- import at another path -----------------------------------------------
b=$work/elsewhere/deeper/than/before/cache
out=$(PARVOLA_CACHE=$b qt --import "$archive" 2>"$work/err") || fail "--import failed: $(cat "$work/err")"
prefix_b=$b/qt-6.4.2-mingw
[[ $out == "$prefix_b" ]] || fail "--import printed '$out'"
left=$(grep -rIl -F "$a" "$prefix_b" || true)
[[ -z $left ]] && ok "after the import no text file names where the prefix was built" || fail "still naming $a: $left"
check_line() {  # check_line FILE EXPECTED-LINE
  grep -qxF "$2" "$prefix_b/$1" && ok "$1: $2" || fail "$1: expected '$2', found: $(cat "$prefix_b/$1")"
}
check_line lib/cmake/Qt6/qt.toolchain.cmake \
  'set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake")'
check_line lib/cmake/Qt6BuildInternals/QtBuildInternalsExtra.cmake "    set(qtbi_orig_prefix \"$prefix_b\")"
check_line lib/pkgconfig/Qt6Core.pc "prefix=$prefix_b"
check_line lib/Qt6Core.prl "QMAKE_PRL_BUILD_DIR = $b/work-6.4.2/build/src/corelib"
check_line mkspecs/modules/qt_ext_libpng.pri "QMAKE_INCDIR_LIBPNG = $b/work-6.4.2/src/3rdparty/libpng"
host=$(sed -n 's/^HostPrefix=//p' "$prefix_b/bin/target_qt.conf")
data=$(sed -n 's/^HostData=//p' "$prefix_b/bin/target_qt.conf")
[[ $(realpath -m "$prefix_b/bin/$host") == /usr && $(realpath -m "/usr/$data") == "$prefix_b" ]] &&
  ok "target_qt.conf: HostPrefix $host is /usr, HostData $data is the new prefix" ||
  fail "target_qt.conf: HostPrefix $host, HostData $data"
cmp -s "$prefix_a/bin/Qt6Core.dll" "$prefix_b/bin/Qt6Core.dll" && ok "binaries are left as they are" ||
  fail "the import changed a binary"
[[ -z $(find "$b" -maxdepth 1 -name '.import.*') ]] || fail "the import left its unpacking folder"
: >"$CMAKE_LOG"
touch "$prefix_b/marker"
out=$(PARVOLA_CACHE=$b qt --import "$archive" 2>/dev/null)
[[ $out == "$prefix_b" && -e $prefix_b/marker && ! -s $CMAKE_LOG ]] &&
  ok "importing what is cached already keeps it and builds nothing" || fail "a second import replaced the prefix"

# --- refusals -------------------------------------------------------------
# refused NAME FILE EXPECTED [VAR=VALUE...]: the import of FILE is refused
# with a line holding EXPECTED, then the script builds (and the stand-in
# configure step fails).
refused() {
  local what=$1 file=$2 expected=$3 cache=$work/refused/$RANDOM$RANDOM
  shift 3
  mkdir -p "$cache/work-6.4.2/qt6-base-6.4.2+dfsg"
  : >"$CMAKE_LOG"
  if env "$@" PARVOLA_CACHE="$cache" CMAKE_FAILS=1 "$work/repo/scripts/windows-qt.sh" --import "$file" \
    >/dev/null 2>"$work/err"; then
    fail "$what: the import succeeded"
    return
  fi
  mapfile -t said < <(grep '^windows-qt:' "$work/err")
  if [[ ${said[0]:-} == *"$expected"* && ${said[1]:-} == "windows-qt: building Qt for Windows instead" ]] &&
    grep -q "^cmake -S $cache/work-6.4.2/qt6-base" "$CMAKE_LOG"; then
    ok "$what: ${said[0]#windows-qt: }"
  else
    fail "$what: expected '$expected', then the build; said: $(cat "$work/err")"
  fi
  [[ ! -e $cache/qt-6.4.2-mingw/.parvola-stamp ]] || fail "$what: a prefix with a stamp was left"
}
# repack FILE: the folder $work/r (holding qt-6.4.2-mingw/) as FILE, with its sha256.
repack() {
  (cd "$work/r" && tar -cJf "$1" "${@:2}")
  (cd "$(dirname "$1")" && sha256sum "$(basename "$1")" >"$(basename "$1").sha256")
}
variant() {  # variant: a fresh unpacked copy of the good archive in $work/r
  rm -rf "$work/r"
  mkdir -p "$work/r"
  tar -xJf "$archive" -C "$work/r"
}

cp "$archive" "$work/tampered.tar.xz"
cp "$archive.sha256" "$work/tampered.tar.xz.sha256"
printf 'x' >>"$work/tampered.tar.xz"
refused "a changed byte" "$work/tampered.tar.xz" "but tampered.tar.xz.sha256 says $first"
cp "$archive" "$work/lonely.tar.xz"
refused "no .sha256" "$work/lonely.tar.xz" "no $work/lonely.tar.xz.sha256 beside it"
refused "another compiler" "$archive" "does not match this machine: compiler mingw-posix-12-posix there, mingw-posix-13-posix here" \
  COMPILER_VERSION=13-posix
refused "another Qt" "$archive" "qt 6.4.2+dfsg-10 there, 6.4.2+dfsg-11 here" QT_VERSION=6.4.2+dfsg-11
variant
sed -i 's/ -DFEATURE_sql=OFF//; s/$/ -DFEATURE_extra=ON/' "$work/r/qt-6.4.2-mingw/.parvola-stamp"
repack "$work/options.tar.xz" qt-6.4.2-mingw
refused "other options" "$work/options.tar.xz" \
  "options only there: -DFEATURE_extra=ON; options only here: -DFEATURE_sql=OFF"
variant
rm "$work/r/qt-6.4.2-mingw/.parvola-stamp"
repack "$work/nostamp.tar.xz" qt-6.4.2-mingw
refused "no stamp" "$work/nostamp.tar.xz" "no qt-6.4.2-mingw/.parvola-stamp in it"
variant
echo evil >"$work/r/evil"
repack "$work/outside.tar.xz" qt-6.4.2-mingw evil
refused "a file beside the prefix" "$work/outside.tar.xz" "holds more than qt-6.4.2-mingw/ (evil)"
variant
ln -s /etc/passwd "$work/r/qt-6.4.2-mingw/lib/passwd"
repack "$work/link.tar.xz" qt-6.4.2-mingw
refused "a link" "$work/link.tar.xz" "holds links or special files (l)"
variant
echo evil >"$work/evil"
(cd "$work/r" && tar -cJPf "$work/climb.tar.xz" qt-6.4.2-mingw "qt-6.4.2-mingw/../../evil")
(cd "$work" && sha256sum climb.tar.xz >climb.tar.xz.sha256)
refused "a name with .." "$work/climb.tar.xz" "holds more than qt-6.4.2-mingw/ (qt-6.4.2-mingw/../../evil)"
refused "a missing file" "$work/missing.tar.xz" "$work/missing.tar.xz: no such file"

if ((failures)); then
  echo "windows-qt: $failures check(s) failed"
  exit 1
fi
echo "windows-qt: every check passed"
