#!/usr/bin/env bash
# Builds Parvola's Debian source package and its binary packages, and checks
# them.
#
#   scripts/package.sh          build/package/: parvola_<version>.dsc and its
#                               tarballs, parvola_<version>_amd64.deb and
#                               parvola-dbgsym_<version>_amd64.deb
#   scripts/package.sh --e2e    the same, then installs the package with apt on
#                               this machine and opens parvola: links through
#                               xdg-open under Xvfb (tests/package/deb_e2e.sh;
#                               needs root, removes the package at the end),
#                               then builds it again from a fresh clone at
#                               another path and compares the two bit for bit
#                               (scripts/reproducible.sh)
#
# The source tree is this checkout's files as they are (those git tracks or
# would add), copied to build/package/parvola-<upstream>/; the upstream
# tarball is that tree without debian/, made reproducibly. dpkg-buildpackage
# -us -uc builds it with debhelper, Debian's flags and the suite (honouring
# DEB_BUILD_OPTIONS from the environment, e.g. nocheck, noopt, nostrip),
# with SOURCE_DATE_EPOCH from debian/changelog. Then: the changelog's version
# is the CMake project's, lintian (pedantic) reports nothing that
# debian/*lintian-overrides does not explain, `appstreamcli validate`
# accepts the metainfo and `desktop-file-validate` the desktop entry, both as
# packaged.
set -euo pipefail
cd "$(dirname "$0")/.."

e2e=0
case "${1:-}" in
  "") ;;
  --e2e) e2e=1 ;;
  -h|--help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "package: unknown option '$1' (see scripts/package.sh --help)" >&2; exit 2 ;;
esac

scripts/setup.sh deb
dpkg-checkbuilddeps || {
  echo "package: scripts/setup.sh deb does not install every Build-Depends of debian/control" >&2
  exit 1
}

version=$(dpkg-parsechangelog -S Version)
upstream=${version#*:}
upstream=${upstream%-*}
project=$(sed -n 's/^project(parvola VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
if [[ $upstream != "$project" ]]; then
  echo "package: debian/changelog starts with $version, but CMakeLists.txt says version $project;" \
       "add an entry for $project-1 at its top (dch -v $project-1)" >&2
  exit 1
fi
# Every time stamp in the packages is the changelog's newest entry.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH
# A package is built by the compiler alone, as a build daemon would.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

out=build/package
work=$out/source
tree=$work/parvola-$upstream
rm -rf "$work" "$out"/parvola*_*
mkdir -p "$tree"

echo "== source: $tree"
# The files of this checkout, as they are now, without what git ignores.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file || -L $file ]] && printf '%s\0' "$file"; done |
  tar --null --files-from=- --create --file=- | tar --extract --file=- --directory="$tree"
# dpkg-source packs debian/ with the tree's own permissions: the same ones
# whatever the umask of the checkout (002 makes folders group-writable).
chmod -R u+rwX,go+rX,go-w "$tree"
# The same bytes whoever makes it: names sorted, one owner, the changelog's
# time, permissions without the umask's say.
reproducible_tar=(tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
                  --mtime="@$SOURCE_DATE_EPOCH" --clamp-mtime --mode=u+rw,go=rX,go-w)
"${reproducible_tar[@]}" --exclude="parvola-$upstream/debian" -C "$work" -cf - "parvola-$upstream" |
  xz -6 --threads=1 >"$work/parvola_$upstream.orig.tar.xz"

echo "== dpkg-buildpackage -us -uc (DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:-})"
log=$out/build.log
if ! (cd "$tree" && dpkg-buildpackage -us -uc -j"$(nproc)") >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "package: dpkg-buildpackage failed; the whole log is $log" >&2
  exit 1
fi
grep -E '^(Start|[0-9]+/[0-9]+ Test|100% tests|Total Test)' "$log" | tail -n 3 || true
mv "$work"/parvola*_"$version"* "$work/parvola_$upstream.orig.tar.xz" "$out"/
deb=$out/parvola_${version}_amd64.deb
dbgsym=$out/parvola-dbgsym_${version}_amd64.deb
changes=$out/parvola_${version}_amd64.changes
for file in "$deb" "$dbgsym" "$changes" "$out/parvola_$version.dsc"; do
  [[ -f $file ]] || { echo "package: dpkg-buildpackage made no $(basename "$file")" >&2; exit 1; }
done

echo "== checking the packages"
status=0
# Pedantic and experimental tags too; each that stays is explained in
# debian/source/lintian-overrides or debian/parvola.lintian-overrides, and
# shown with its reason. (Shown overrides would count as failures: two runs.)
lintian_tags=(--pedantic --display-info --display-experimental)
lintian "${lintian_tags[@]}" --fail-on error,warning,info,pedantic,experimental "$changes" || status=1
lintian "${lintian_tags[@]}" --show-overrides --fail-on none "$changes" | grep -E '^(N|O): ' || true

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
appstreamcli validate --no-net --pedantic "$contents"/usr/share/metainfo/*.metainfo.xml || status=1
desktop-file-validate "$contents"/usr/share/applications/parvola.desktop || status=1

if ((status)); then
  echo "package: FAIL: the packages do not pass their checks" >&2
  exit 1
fi
echo "package: built and checked, SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH:"
for file in "$out"/parvola*_"$version"* "$out/parvola_$upstream.orig.tar.xz"; do
  printf '  %-48s %8s bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done
dpkg-deb -f "$deb" | sed 's/^/  /'

if ((e2e)); then
  tests/package/deb_e2e.sh "$deb"
  scripts/reproducible.sh --against "$out"
fi
