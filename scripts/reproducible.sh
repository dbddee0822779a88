#!/usr/bin/env bash
# Checks that the Debian package builds reproducibly: the same source gives
# the same bytes, wherever and by whomever it is built.
#
#   scripts/reproducible.sh               builds from two fresh clones of this
#                                         checkout's HEAD and compares them
#   scripts/reproducible.sh --against DIR builds from one fresh clone and
#                                         compares with the packages in DIR
#                                         (scripts/package.sh --e2e: build/package)
#   scripts/reproducible.sh --windows     the same for the Windows installer: two
#                                         clones cross-built with the cached Qt for
#                                         Windows (scripts/windows-qt.sh), each
#                                         installer made by cpack, compared
#
# Each build is scripts/package.sh in its clone. The clones differ in what
# must not matter: their paths (of different lengths), the umask (022, 002),
# the time zone, and the build made last runs with DEB_BUILD_OPTIONS=nocheck,
# so that not even the tests are built. Compared bit for bit: both .debs (the
# package and its -dbgsym) and the source package (.dsc and its tarballs).
# On a difference it names the files inside that differ. The clones are made
# from HEAD: with --against, the checkout that built DIR must have no change
# that HEAD lacks.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

against="" windows=0
case "${1:-}" in
  "") ;;
  --against) against=$(realpath "${2:?--against needs the folder of the packages}") ;;
  --windows) windows=1 ;;
  -h|--help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "reproducible: unknown option '$1' (see scripts/reproducible.sh --help)" >&2; exit 2 ;;
esac
if [[ -n $against && -n $(git status --porcelain) ]]; then
  echo "reproducible: this checkout has changes that a clone of HEAD lacks; commit them first" >&2
  git status --short | head -n 10 >&2
  exit 1
fi

commit=$(git rev-parse HEAD)
work=$(mktemp -d /tmp/parvola-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

build() {  # build PATH UMASK TZ DEB_BUILD_OPTIONS: the clone's build/package
  local dir=$1
  mkdir -p "$(dirname "$dir")"
  git clone --quiet --shared --no-checkout "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  echo "== reproducible: building $commit in $dir (umask $2, TZ=$3, DEB_BUILD_OPTIONS=$4)" >&2
  if ! (cd "$dir" && umask "$2" && TZ=$3 DEB_BUILD_OPTIONS=$4 scripts/package.sh >"$work/$(basename "$(dirname "$dir")").log" 2>&1); then
    tail -n 40 "$work/$(basename "$(dirname "$dir")").log" >&2
    echo "reproducible: the build in $dir failed" >&2
    exit 1
  fi
  echo "$dir/build/package"
}

# The Windows installer: parvola.exe cross-built in Release (no tests: the
# installer holds none), then cpack, as scripts/windows.sh makes it.
windows_build() {  # windows_build PATH UMASK TZ: the folder of the clone's installer
  local dir=$1 log
  log=$work/$(basename "$(dirname "$dir")").log
  mkdir -p "$(dirname "$dir")"
  git clone --quiet --shared --no-checkout "$repo" "$dir"
  git -C "$dir" checkout --quiet --detach "$commit"
  echo "== reproducible: building the Windows installer of $commit in $dir (umask $2, TZ=$3)" >&2
  if ! (cd "$dir" && umask "$2" && export TZ=$3 &&
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp) && export SOURCE_DATE_EPOCH &&
        cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
          -DCMAKE_BUILD_TYPE=Release -DPARVOLA_TESTS=OFF -DPARVOLA_BENCH=OFF -DPARVOLA_FUZZ=OFF \
          -DPARVOLA_SANITIZE=OFF &&
        cmake --build build/windows --target parvola &&
        cd build/windows && cpack -G NSIS) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "reproducible: the Windows build in $dir failed" >&2
    exit 1
  fi
  mkdir -p "$dir/build/windows/out"
  mv "$dir"/build/windows/Parvola-*-win64.exe "$dir/build/windows/out/"
  echo "$dir/build/windows/out"
}

if ((windows)); then
  qt=$(scripts/windows-qt.sh --check) || { echo "reproducible: no Qt for Windows is cached" >&2; exit 1; }
  unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
  first=$(windows_build "$work/one/parvola" 022 UTC)
  second=$(windows_build "$work/two/a-longer-path-for-the-second-build/parvola" 002 Pacific/Kiritimati)
elif [[ -n $against ]]; then
  first=$against
else
  first=$(build "$work/one/parvola" 022 UTC "${DEB_BUILD_OPTIONS:-}")
fi
if ((!windows)); then
  second=$(build "$work/two/a-longer-path-for-the-second-build/parvola" 002 Pacific/Kiritimati "nocheck")
fi

status=0
shopt -s nullglob
compared=0
for file in "$first"/*.deb "$first"/*.dsc "$first"/*.tar.xz "$first"/*.exe; do
  name=$(basename "$file")
  compared=$((compared + 1))
  if [[ ! -f $second/$name ]]; then
    echo "reproducible: the second build made no $name" >&2
    status=1
  elif cmp -s "$file" "$second/$name"; then
    printf '  identical  %-44s %9s bytes  sha256 %s\n' "$name" "$(stat -c %s "$file")" \
      "$(sha256sum "$file" | cut -c1-16)"
  else
    echo "  DIFFERENT  $name" >&2
    status=1
    if [[ $name == *.deb ]]; then
      for side in a b; do mkdir -p "$work/$side"; done
      dpkg-deb -R "$file" "$work/a/$name" && dpkg-deb -R "$second/$name" "$work/b/$name"
      diff <(cd "$work/a/$name" && find . -type f -exec sha256sum {} + | sort -k2) \
           <(cd "$work/b/$name" && find . -type f -exec sha256sum {} + | sort -k2) | sed 's/^/    /' >&2 || true
    else
      echo "    $(cmp -l "$file" "$second/$name" 2>/dev/null | wc -l) bytes differ, the first at offset" \
           "$(cmp "$file" "$second/$name" | awk '{print $5}')" >&2
    fi
  fi
done
if ((compared == 0)); then
  echo "reproducible: no packages in $first" >&2
  exit 1
fi
if ((status)); then
  echo "reproducible: FAIL: the two builds differ (logs of the builds: kept in $work)" >&2
  trap - EXIT
  exit 1
fi
echo "reproducible: the two builds are identical, bit for bit ($compared files)"
