#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when one is missing.
# Safe to run again: with everything present it only checks and returns.
#
#   scripts/setup.sh [GROUP...]
# With no group it installs what ./run and ./test need. Further groups:
#   windows   cross-building for Windows and running it under Wine
#   deb       building and checking the Debian package
#   bench     what the window benchmarks need beyond the tests (valgrind)
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  # debian/changelog read at configure time; the icon's PNG sizes drawn from its SVG
  dpkg-dev librsvg2-bin
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev
  libgl-dev libxkbcommon-dev
  # X11 window activation at the launcher's time (the host's libxcb calls)
  libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm-14
  # the format check of ./test, one version so that everyone formats alike
  clang-format-14
  xvfb xauth x11-utils xdotool imagemagick xdg-utils
  # the chaos test of one window per user and the soak's link pusher
  python3
  fonts-roboto fontconfig
  # the screen-reader bus and its Python client, for the accessibility test
  at-spi2-core python3-pyatspi dbus
  # the window-to-front tests under real window managers (tests/front/):
  # their second launches traced for the connections they make, and what
  # the Wayland compositor shows read back
  mutter kwin-x11 python3-xlib strace
  sway qt6-wayland libwayland-dev wayland-protocols grim
  # a real window manager, X11 and D-Bus from Python, for the window-sight
  # test
  python3-dbus python3-gi
  # the X11 probe of the window benchmarks (bench/window)
  libxcb-damage0-dev
)
for group in "$@"; do
  case $group in
    windows) packages+=(g++-mingw-w64-x86-64-posix wine64 nsis dpkg-dev googletest) ;;
    deb) packages+=(dpkg-dev debhelper lintian appstream desktop-file-utils) ;;
    bench) packages+=(valgrind) ;;
    *) echo "setup: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
# shellcheck source=scripts/apt.sh
source "$(dirname "$0")/apt.sh"
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
