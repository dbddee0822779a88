#!/usr/bin/env bash
# End-to-end run of the Debian package on this machine, as a user meets it.
# Run by hand (scripts/package.sh --e2e runs it on the package it built); it
# installs and removes system packages, so it needs root or sudo, and it
# leaves the machine without the package, also when a step fails.
#
#   tests/package/deb_e2e.sh parvola_<version>_amd64.deb
#
# Steps, each of which must hold:
#   1. clean state: `apt-get remove parvola` if it is installed; nothing
#      handles parvola: links; a list of the files under /usr is taken;
#   2. `apt-get install ./parvola_*.deb` installs it with what it depends on;
#      the triggers registered the handler: `xdg-mime query default
#      x-scheme-handler/parvola` answers parvola.desktop for a new user (an
#      empty home, no desktop environment), and the icon cache knows the icon;
#   3. on a private Xvfb display, session bus and runtime directory,
#      `xdg-open parvola://space/abc` starts /usr/bin/parvola: one window
#      titled "Parvola" whose page shows "Space: abc" (read from its
#      accessibility tree over AT-SPI; screenshots are kept);
#   4. every file the running application has mapped (libraries, Qt's
#      platform plugin, fonts) belongs to a package that parvola depends on
#      or recommends, directly or not, or to an essential package, or is
#      one that locale-gen made under /usr/lib/locale (named); and its text
#      is set in Roboto;
#   5. a second `xdg-open parvola://space/def` hands the link over and exits
#      0: still one window, the same process, now showing "Space: def";
#   6. closing the window quits the application and the first xdg-open with
#      status 0;
#   7. `apt-get remove parvola` removes it all: no file is left under /usr
#      that was not there before (the caches that the triggers rebuild are
#      there before and after, and no longer name parvola), and the handler
#      is gone.
# Packages that the install pulled in are named and left installed.
# The run's files (screenshots, logs) stay in a fresh directory under /tmp,
# named at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [[ $# != 1 || ! -f $1 ]]; then
  echo "usage: tests/package/deb_e2e.sh parvola_<version>_amd64.deb" >&2
  exit 2
fi
deb=$(realpath "$1")
# shellcheck source=scripts/apt.sh
source scripts/apt.sh  # apt_get: as root, waiting for another apt's lock
apt() { apt_get -y -q "$@"; }

out=$(mktemp -d /tmp/parvola-deb-e2e.XXXXXX)
chmod 700 "$out"
deadline=60  # seconds; only catches a hang

xvfb_pid="" bus_pid="" open_pid=""
step() { echo "== $*"; }
fail() {
  echo "deb-e2e: FAIL: $*" >&2
  if [[ -n $xvfb_pid ]]; then  # what the screen showed, for the post-mortem
    xwininfo -root -tree >"$out/failed-windows.txt" 2>&1 || true
    import -display "$DISPLAY" -window root "$out/failed.png" 2>/dev/null || true
  fi
  echo "deb-e2e: logs and screenshots in $out" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' parvola 2>/dev/null | grep -q "install ok installed"; }
# until_true <what> <command...>: runs the command until it succeeds, or fails
# the run. The arguments are expanded once: a changing check is a function.
until_true() {
  local what=$1; shift
  local end=$((SECONDS + deadline))
  until "$@"; do
    ((SECONDS < end)) || fail "$what (gave up after ${deadline}s)"
    sleep 0.2
  done
}

cleanup() {
  local pid
  for pid in "$open_pid" "$(cat "$out/app.pid" 2>/dev/null || true)" "$bus_pid" "$xvfb_pid"; do
    if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  if installed; then
    echo "deb-e2e: removing parvola, which a failed step left installed" >&2
    apt remove parvola >/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

usr_files() { find /usr -xdev \( -type f -o -type l \) -print | LC_ALL=C sort; }
package_states() { dpkg-query -W -f='${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n' | LC_ALL=C sort; }

# A new user of a session without a desktop environment: only the system's
# registration counts, and xdg-open takes its generic path.
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
for name in XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_SESSION_TYPE \
            BROWSER WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_DATA_DIRS XDG_CONFIG_DIRS DBUS_SESSION_BUS_ADDRESS; do
  unset "$name"
done
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local/share \
       XDG_CACHE_HOME=$out/home/.cache XDG_RUNTIME_DIR=$out/runtime PYTHONDONTWRITEBYTECODE=1

step "1. clean state"
if installed; then apt remove parvola >/dev/null; fi
installed && fail "parvola is still installed after apt-get remove"
handler=$(xdg-mime query default x-scheme-handler/parvola)
[[ -z $handler ]] || fail "before the install, xdg-mime already answers $handler (a parvola.desktop from elsewhere?)"
usr_files >"$out/usr-before.txt"
package_states >"$out/packages-before.txt"
echo "$(wc -l <"$out/usr-before.txt") files under /usr"

step "2. apt-get install $(basename "$deb")"
apt install "$deb" >"$out/install.log" || { cat "$out/install.log" >&2; fail "apt-get install"; }
installed || fail "parvola is not installed after apt-get install"
package_states >"$out/packages-installed.txt"
pulled=$(LC_ALL=C comm -13 "$out/packages-before.txt" "$out/packages-installed.txt" | grep -v '^parvola:' | cut -d' ' -f1 || true)
echo "installed: parvola $(dpkg-query -W -f='${Version}' parvola); pulled in: ${pulled:-nothing (every dependency was there)}"

handler=$(xdg-mime query default x-scheme-handler/parvola)
echo "xdg-mime query default x-scheme-handler/parvola: ${handler:-(nothing)}"
[[ $handler == parvola.desktop ]] || fail "the desktop does not know parvola.desktop as the parvola: handler"
if dpkg-query -W -f='${Status}' gtk-update-icon-cache 2>/dev/null | grep -q "install ok installed"; then
  grep -aq parvola /usr/share/icons/hicolor/icon-theme.cache || fail "the hicolor icon cache does not hold the icon"
  echo "hicolor icon cache: holds parvola"
else
  echo "hicolor icon cache: not checked (gtk-update-icon-cache, whose trigger builds it, is not installed)"
fi

step "3. xdg-open parvola://space/abc on a private display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
# The bus starts the accessibility bus and its registry on demand; they leave
# in their own time once it has gone, and the reaper waits for them (and ends
# them if they stay): killing bus_pid ends them all.
tests/testing/reaper.py -- dbus-daemon --session --nofork --nopidfile --print-address=3 \
  3>"$out/bus" >"$out/dbus.log" 2>&1 &
bus_pid=$!
until_true "Xvfb and the session bus start" test -s "$out/display" -a -s "$out/bus"
export DISPLAY=":$(cat "$out/display")" DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out/bus")
# Qt publishes its accessibility tree to the accessibility bus, started here
# before the application so that it finds the bus at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  fail "the accessibility bus does not start"

xdg-open parvola://space/abc >"$out/open-1.log" 2>&1 &
open_pid=$!
windows() { xdotool search --onlyvisible --name '^Parvola$' 2>/dev/null || true; }
has_window() { [[ -n $(windows) ]]; }
until_true "a window titled Parvola appears" has_window
mapfile -t shown <<<"$(windows)"
((${#shown[@]} == 1)) || fail "${#shown[@]} windows titled Parvola, not one"
window=${shown[0]}
app_pid=$(xdotool getwindowpid "$window")
echo "$app_pid" >"$out/app.pid"
exe=$(readlink "/proc/$app_pid/exe")
[[ $exe == /usr/bin/parvola ]] || fail "the window belongs to $exe, not /usr/bin/parvola"
echo "window $window \"$(xdotool getwindowname "$window")\", process $app_pid ($exe)"

texts() { /usr/bin/python3 tests/package/shown_texts.py "$app_pid" >"$out/texts.txt" 2>>"$out/atspi.log"; }
shows() { texts && grep -qxF "$1" "$out/texts.txt"; }
until_true "the window shows \"Space: abc\"" shows "Space: abc"
echo "shows: $(paste -sd'|' "$out/texts.txt")"
import -display "$DISPLAY" -window root "$out/space-abc.png"

step "4. what the running application uses comes from its dependencies"
# Every package parvola depends on or recommends, and what those depend on,
# directly or not; and the essential packages, which every system has.
read -r -a wanted <<<"parvola $(dpkg-query -W -f='${Recommends}' parvola | sed 's/([^)]*)//g; s/[,|]/ /g')"
{
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${wanted[@]}" | grep -v '^ ' | sed 's/:.*//'
  dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" {print $1}'
} | LC_ALL=C sort -u >"$out/closure.txt"
awk '$6 ~ /^\/usr\// {print $6}' "/proc/$app_pid/maps" | LC_ALL=C sort -u >"$out/mapped.txt"
owner() {  # the package of a file; /lib and /usr/lib are one directory
  local file=$1 found
  found=$(dpkg-query -S "$file" 2>/dev/null || dpkg-query -S "${file#/usr}" 2>/dev/null) || return 1
  echo "${found%%:*}"
}
# What locale-gen (package locales) makes from the locales an administrator
# chose: no package owns it, and the application maps the one of its locale.
made_by_locale_gen() {
  [[ $1 == /usr/lib/locale/* ]] && dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q "install ok installed"
}
strays=0 generated=()
while read -r file; do
  package=$(owner "$file") || {
    if made_by_locale_gen "$file"; then generated+=("$file"); continue; fi
    echo "  $file: no package owns it" >&2
    strays=1
    continue
  }
  grep -qxF "$package" "$out/closure.txt" || { echo "  $file: from $package, which parvola does not depend on" >&2; strays=1; }
done <"$out/mapped.txt"
((strays == 0)) || fail "the application uses files outside its dependencies"
grep -q '/usr/share/fonts/.*/Roboto[^/]*\.ttf$' "$out/mapped.txt" || fail "the application's text is not set in Roboto"
echo "$(wc -l <"$out/mapped.txt") mapped files, all from $(wc -l <"$out/closure.txt") packages of the dependency closure:"
grep -E 'plugins/platforms/|/fonts/' "$out/mapped.txt" | sed 's/^/  /'
if ((${#generated[@]})); then
  echo "allowed, made by locale-gen (package locales) and owned by no package:"
  printf '  %s\n' "${generated[@]}"
fi

step "5. a second xdg-open parvola://space/def hands over"
status=0
timeout "$deadline" xdg-open parvola://space/def >"$out/open-2.log" 2>&1 || status=$?
((status != 124)) || fail "the second xdg-open did not return within ${deadline}s"
((status == 0)) || { cat "$out/open-2.log" >&2; fail "the second xdg-open exited with $status"; }
until_true "the window shows \"Space: def\"" shows "Space: def"
grep -qxF "Space: abc" "$out/texts.txt" && fail "the window still shows \"Space: abc\""
mapfile -t shown <<<"$(windows)"
((${#shown[@]} == 1)) || fail "${#shown[@]} windows titled Parvola after the hand-over, not one"
[[ ${shown[0]} == "$window" ]] || fail "a new window replaced the first"
[[ $(xdotool getwindowpid "${shown[0]}") == "$app_pid" ]] || fail "another process shows the window"
echo "second xdg-open: status 0; one window, process $app_pid; shows: $(paste -sd'|' "$out/texts.txt")"
import -display "$DISPLAY" -window root "$out/space-def.png"

step "6. closing the window quits"
python3 tests/soak/close_window.py Parvola >/dev/null || fail "no window titled Parvola to close"
until_true "the application quits" test ! -e "/proc/$app_pid"
status=0
wait "$open_pid" || status=$?
open_pid=""
((status == 0)) || { cat "$out/open-1.log" >&2; fail "the first xdg-open (and so the application) exited with $status"; }
echo "the application and the first xdg-open exited with status 0"
kill "$bus_pid" "$xvfb_pid" 2>/dev/null || true
wait "$bus_pid" "$xvfb_pid" 2>/dev/null || true
bus_pid="" xvfb_pid=""

step "7. apt-get remove parvola"
apt remove parvola >"$out/remove.log" || { cat "$out/remove.log" >&2; fail "apt-get remove"; }
installed && fail "parvola is still installed"
usr_files >"$out/usr-after.txt"
package_states >"$out/packages-after.txt"
# Files of packages that changed meanwhile (the ones pulled in, or another
# user's installs) are theirs, not parvola's.
LC_ALL=C comm -13 "$out/packages-before.txt" "$out/packages-after.txt" | cut -d' ' -f1 |
  while read -r package; do dpkg-query -L "$package" 2>/dev/null || true; done | LC_ALL=C sort -u >"$out/others.txt"
LC_ALL=C comm -13 "$out/usr-before.txt" "$out/usr-after.txt" | LC_ALL=C comm -23 - "$out/others.txt" >"$out/left.txt"
if [[ -s $out/left.txt ]]; then
  sed 's/^/  left: /' "$out/left.txt" >&2
  fail "apt-get remove left files under /usr"
fi
for cache in /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache; do
  if [[ -e $cache ]] && grep -aq parvola "$cache"; then fail "$cache still names parvola"; fi
done
handler=$(xdg-mime query default x-scheme-handler/parvola)
[[ -z $handler ]] || fail "xdg-mime still answers $handler"
echo "no file left under /usr ($(wc -l <"$out/usr-after.txt") files, as before); the handler is gone"

echo "deb-e2e: PASS (screenshots and logs in $out)"
