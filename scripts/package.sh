#!/usr/bin/env bash
# Builds the Debian package of Parvola and checks it.
#
#   scripts/package.sh          build/package/parvola_<version>_amd64.deb
#   scripts/package.sh --e2e    the same, then installs it with apt on this
#                               machine and opens parvola: links through
#                               xdg-open under Xvfb (tests/package/deb_e2e.sh;
#                               needs root, removes the package at the end)
#
# Installs what building needs (scripts/setup.sh deb), builds Release with
# Debian's hardening flags, runs `cpack -G DEB`, and checks the result: the
# newest entry of packaging/changelog names the package's version, lintian
# finds no error, `appstreamcli validate` accepts the metainfo and
# `desktop-file-validate` the desktop entry, both as packaged.
set -euo pipefail
cd "$(dirname "$0")/.."

e2e=0
case "${1:-}" in
  "") ;;
  --e2e) e2e=1 ;;
  -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "package: unknown option '$1' (see scripts/package.sh --help)" >&2; exit 2 ;;
esac

scripts/setup.sh deb
build=build/package

# Debian's flags for a release build: fortified, stack protector, full RELRO
# and immediate binding. CMake takes no CPPFLAGS, so they join the compile
# flags; passed on every run so that a build directory never keeps old ones.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPARVOLA_TESTS=OFF -DPARVOLA_BENCH=OFF -DPARVOLA_FUZZ=OFF -DPARVOLA_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" --target parvola

rm -f "$build"/parvola_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/parvola_*_amd64.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || { echo "package: cpack made no parvola_*_amd64.deb in $build" >&2; exit 1; }
deb=${debs[0]}

echo "== checking $deb"
status=0
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [[ $version != "$logged" ]]; then
  echo "package: the package is version $version, but packaging/changelog starts with $logged;" \
       "add an entry for $version at its top" >&2
  status=1
fi
lintian --fail-on error --display-info "$deb" || status=1

contents=$(mktemp -d)
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml || status=1
desktop-file-validate "$contents"/usr/share/applications/parvola.desktop || status=1

if ((status)); then
  echo "package: FAIL: $deb does not pass its checks" >&2
  exit 1
fi
echo "package: $deb"
dpkg-deb -f "$deb" | sed 's/^/  /'

if ((e2e)); then
  tests/package/deb_e2e.sh "$deb"
fi
