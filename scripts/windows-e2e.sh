#!/usr/bin/env bash
# The Windows installer, end to end, as a user meets it: under Wine on a
# virtual X display of its own (Xvfb), in a fresh Wine prefix with nothing
# else installed and no way to the Linux file system (no Z: drive), so that
# the installed copy runs from its own folder alone.
#
#   scripts/windows-e2e.sh INSTALLER BUILD_DIR
#
# BUILD_DIR is the Windows build (build/windows) that made INSTALLER: its
# open_link.exe opens links where Wine's shell cannot (see below), its
# window_state.exe minimises, maximises and reads windows as the taskbar
# does, and its e2e/ folder holds the prefixes and the screenshots taken on
# the way.
#
#  1. silent install (/S): the files, the Start-menu entry and the list of
#     installed apps, all the user's own; the scheme's command in HKCU, read
#     back with `reg query`, and nothing in the machine's hive; every program
#     and DLL installed has its notices (tests/windows/check_notices.py);
#  2. `start parvola://space/abc`, the shell's own protocol lookup. Wine's
#     shell reads only the machine's classes, not the user's own
#     (HKCU\Software\Classes) that Windows merges in; when it finds no
#     handler, the script says so and opens links with open_link.exe, which
#     starts the user's registered command line exactly as Windows' shell
#     does. The window opens with the `windows` platform plugin;
#  3. a second launch with parvola://space/def hands its link over through
#     the named pipe: it exits 0, there is still one window, and its top bar
#     changes in place;
#  4. three more links handed over draw the space, error and welcome pages at
#     960x600; each is compared with the Linux build's picture of the page
#     (docs/*.png): the same colours, and text of the same font and size;
#  5. a link clicked in another window (a "browser" in the foreground) while
#     Parvola's window is minimised brings it back and into the foreground.
#     Wine enforces no foreground lock: this shows the window restored and
#     activated, not the launch's right to do so (AllowSetForegroundWindow;
#     the suite checks that call);
#  6. the window is closed as a window manager would and the app quits;
#  7. with the window open, a silent install over it closes it first and
#     installs (exit 0); with the app frozen (SIGSTOP), a silent install and
#     a silent uninstall (run in place, `_?=`, to see its exit code) give up
#     at their deadline with exit code 2 and change no file or key; resumed,
#     the app acts on the request it was sent and closes;
#  8. silent uninstall with the window open: it closes the app, then leaves
#     no files, no Start-menu entry, no scheme key, no entry in the list of
#     installed apps. A second round checks that the uninstaller leaves the
#     scheme alone once another installation has taken it over.
#
# PARVOLA_SCREENSHOTS=<folder> also writes the three pages there as
# windows-home.png, windows-space.png and windows-error.png.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if (($# != 2)); then
  sed -n '2,48p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
installer=$(realpath "$1")
build=$(realpath "$2")
open_link_exe=$build/tests/windows/open_link.exe
window_state_exe=$build/tests/windows/window_state.exe
[[ -f $installer ]] || { echo "e2e: no installer at $1" >&2; exit 2; }
for tool in "$open_link_exe" "$window_state_exe"; do
  [[ -f $tool ]] || { echo "e2e: no $(basename "$tool") in $build (build the Windows tests first)" >&2; exit 2; }
done

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[[ -x $wine ]] || wine=$(command -v wine64)
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

out=$build/e2e
shots=$out/shots
mkdir -p "$out" "$shots"
rm -f "$shots"/*.png

fail() {
  echo "e2e: FAIL: $*" >&2
  exit 1
}
say() { echo "e2e: $*"; }

# Polls `condition` (a command) every 0.2 s until it holds; gives up after
# `seconds`, which only catches a hang.
wait_until() {  # wait_until <seconds> <command...>
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# --- Wine ---------------------------------------------------------------
# Nothing of the build's or the user's environment leaks into the prefix:
# no DLL paths, no Qt settings.
unset WINEPATH QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_SCALE_FACTOR WAYLAND_DISPLAY
export WINEDEBUG=-all WINESERVER=$wineserver
# No .NET or HTML engine downloads; no menu entries or file associations
# written into the Linux desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# A fresh prefix is a copy of one booted once and kept (booting takes long).
pristine=$out/pristine-prefix
if [[ ! -f $pristine/.parvola-ready ]]; then
  say "creating a pristine Wine prefix (once)"
  rm -rf "$pristine"
  WINEPREFIX=$pristine DISPLAY= "$wine" wineboot --init >"$out/wineboot.log" 2>&1 ||
    fail "wineboot could not create a prefix (see $out/wineboot.log)"
  WINEPREFIX=$pristine "$wineserver" -w
  touch "$pristine/.parvola-ready"
fi

xvfb_pid=""
cleanup() {
  # Ends every Wine process of the prefix, and waits for its server to go.
  if [[ -n ${WINEPREFIX:-} && -d ${WINEPREFIX:-} ]]; then
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
  fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fresh_prefix() {
  if [[ -n ${WINEPREFIX:-} && -d $WINEPREFIX ]]; then "$wineserver" -k 2>/dev/null || true; fi
  export WINEPREFIX=$out/prefix
  rm -rf "$WINEPREFIX"
  cp -a "$pristine" "$WINEPREFIX"
  # Only C: is left: nothing outside the prefix can be loaded.
  rm -f "$WINEPREFIX/dosdevices/z:"
  mkdir -p "$WINEPREFIX/drive_c/e2e"
  cp "$installer" "$WINEPREFIX/drive_c/e2e/setup.exe"
  cp "$open_link_exe" "$WINEPREFIX/drive_c/e2e/open_link.exe"
  cp "$window_state_exe" "$WINEPREFIX/drive_c/e2e/window_state.exe"
}

# Runs a Windows program in the prefix, from C:\ (no Z: drive to start in).
win() { (cd "$WINEPREFIX/drive_c" && "$wine" "$@"); }

reg_value() {  # reg_value KEY: the key's default value, or fails
  local output
  output=$(win reg query "$1" /ve 2>/dev/null) || return 1
  output=$(grep -m1 'REG_SZ' <<<"$output" | tr -d '\r') || return 1
  sed 's/^.*REG_SZ[[:space:]]*//' <<<"$output"
}
has_key() { win reg query "$1" >/dev/null 2>&1; }

# --- X ------------------------------------------------------------------
# A display of its own: Xvfb picks a free number and writes it once ready.
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -br 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
display_known() { [[ -s $out/display ]]; }
wait_until 30 display_known || fail "Xvfb did not start (see $out/xvfb.log)"
display=$(tr -d '[:space:]' <"$out/display")
export DISPLAY=":$display"
# No session bus: an address where nothing listens. Left unset, whatever
# asks for one has libdbus autolaunch a bus through X, which outlives the run.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$out/no-session-bus

windows_titled() { xdotool search --onlyvisible --name '^Parvola$' 2>/dev/null || true; }
one_window() { [[ $(windows_titled | wc -l) -eq 1 ]]; }
no_window() { [[ -z $(windows_titled) ]]; }
shot() {  # shot WINDOW NAME: a PNG of the window's contents
  import -display "$DISPLAY" -window "$1" "$shots/$2.png" 2>/dev/null
}
# The number of pixels that differ between two pictures (beyond `fuzz`).
pixels_differing() {  # pixels_differing A B [FUZZ%] [CROP]
  local crop=${4:+-crop $4 +repage}
  # shellcheck disable=SC2086
  convert "$1" $crop "$1.cmp.png" && convert "$2" $crop "$2.cmp.png"
  local n
  n=$(compare -metric AE -fuzz "${3:-0}%" "$1.cmp.png" "$2.cmp.png" null: 2>&1 || true)
  rm -f "$1.cmp.png" "$2.cmp.png"
  echo "${n%% *}"
}
# The top bar's title, where a new link changes the page in place.
title_area=600x64+0+0
title_changed() {  # title_changed WINDOW BEFORE NAME: a new shot whose title differs from BEFORE's
  shot "$1" "$3" && [[ $(pixels_differing "$shots/$2.png" "$shots/$3.png" 0 "$title_area") -gt 0 ]]
}
painted() {  # painted WINDOW NAME: a shot with more than one colour in it
  shot "$1" "$2" && [[ $(convert "$shots/$2.png" -format '%k' info:) -gt 1 ]]
}

# --- 1. install ---------------------------------------------------------
fresh_prefix
say "installing silently into a fresh prefix: $(basename "$installer") ($(du -k "$installer" | cut -f1) KiB)"
win 'C:\e2e\setup.exe' /S || fail "the installer failed (exit $?)"
"$wineserver" -w
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
user=$(basename "$user_dir")
install_dir=$user_dir/AppData/Local/Programs/Parvola
win_install_dir="C:\\users\\$user\\AppData\\Local\\Programs\\Parvola"
for file in bin/parvola.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Network.dll \
            bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll Uninstall.exe; do
  [[ -f $install_dir/$file ]] || fail "the installation lacks $file"
done
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Parvola.lnk"
[[ -f $shortcut ]] || fail "no Start-menu entry at $shortcut"
say "installed into $win_install_dir: $(du -sk "$install_dir" | cut -f1) KiB, $(find "$install_dir" -type f | wc -l) files"
python3 "$repo/tests/windows/check_notices.py" "$install_dir" || fail "the installation lacks notices"

command_key='HKCU\Software\Classes\parvola\shell\open\command'
expected_command="\"$win_install_dir\\bin\\parvola.exe\" \"%1\""
command=$(reg_value "$command_key") || fail "no $command_key"
[[ $command == "$expected_command" ]] || fail "the scheme's command is '$command', not '$expected_command'"
say "reg query $command_key: $command"
has_key 'HKCU\Software\Classes\parvola' || fail "no URL Protocol key"
win reg query 'HKCU\Software\Classes\parvola' /v 'URL Protocol' >/dev/null 2>&1 || fail "the scheme is not marked 'URL Protocol'"
! has_key 'HKLM\Software\Classes\parvola' || fail "the scheme landed in the machine's hive"
has_key 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvola' || fail "not in the list of installed apps"

# --- 2. the first link, through the shell -------------------------------
use_start=1
say "start parvola://space/abc"
if ! win start 'parvola://space/abc' >"$out/start.log" 2>&1; then
  use_start=0
  say "Wine's shell does not read the user's own classes (HKCU\\Software\\Classes): links are opened"
  say "with the registered command line, exactly as Windows' shell starts it (open_link.exe)"
  win 'C:\e2e\open_link.exe' 'parvola://space/abc' || fail "the registered command did not start"
fi
open_link_and_wait() {  # open_link_and_wait LINK: a later launch; its exit code
  if ((use_start)); then win start /wait "$1"; else win 'C:\e2e\open_link.exe' --wait "$1"; fi
}
wait_until 60 one_window || fail "no window titled Parvola appeared"
window=$(windows_titled)
wait_until 30 painted "$window" space-abc || fail "the window was never painted"
say "one window (X id $window), drawn by the windows platform plugin"

# --- 3. a second launch hands its link over ------------------------------
status=0
open_link_and_wait 'parvola://space/def' || status=$?
((status == 0)) || fail "the second launch exited with $status"
one_window || fail "the second launch left $(windows_titled | wc -l) windows"
[[ $(windows_titled) == "$window" ]] || fail "the window was replaced, not changed in place"
wait_until 20 title_changed "$window" space-abc space-def || fail "the top bar did not change after the hand-over"
say "a second launch handed parvola://space/def over and exited 0; the same window shows it"

# --- 4. the three pages, next to the Linux build's -----------------------
xdotool windowsize "$window" 960 600
window_is_960x600() { [[ $(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}') == 960x600 ]]; }
wait_until 20 window_is_960x600 || fail "the window could not be resized to 960x600"

# The Linux build's pictures show the same pages at the same size. Colours
# must be the same to the bit; text of the same face, size and spacing covers
# the same box to a pixel or two, whatever the two renderers' anti-aliasing.
top_bar=960x64+0+0 body=960x536+0+64
pixel() { convert "$1" -format "%[pixel:p{$2}]" info:; }
ink_box() {  # ink_box IMAGE REGION: "width height x y" of what is drawn there
  local background
  background=$(pixel "$1" 2,598)
  # An empty region trims to nothing, "1 1 -1 -1" (with a warning).
  convert "$1" -crop "$2" +repage -bordercolor "$background" -border 1 -fuzz 10% -trim \
    -format '%w %h %X %Y' info: 2>/dev/null
}
same_box() {  # same_box "W H X Y" "W H X Y": each within 2 px
  local a=($1) b=($2) i
  for i in 0 1 2 3; do
    ((${a[i]} - ${b[i]} <= 2 && ${b[i]} - ${a[i]} <= 2)) || return 1
  done
}
looks_like_linux() {  # looks_like_linux NAME REGION...: sets $difference when not
  local name=$1 shot=$shots/$1.png reference=$repo/docs/$1.png region point
  shift
  for point in 2,598 2,2; do
    if [[ $(pixel "$shot" "$point") != "$(pixel "$reference" "$point")" ]]; then
      difference="the colour at $point is $(pixel "$shot" "$point"), not $(pixel "$reference" "$point")"
      return 1
    fi
  done
  for region in "$@"; do
    if ! same_box "$(ink_box "$shot" "$region")" "$(ink_box "$reference" "$region")"; then
      difference="in $region, text covers $(ink_box "$shot" "$region"), not $(ink_box "$reference" "$region")"
      return 1
    fi
  done
}
compare_page() {  # compare_page LINK NAME PREVIOUS REGION...
  local link=$1 name=$2 previous=$3 difference=""
  shift 3
  open_link_and_wait "$link" || fail "handing over $link failed"
  wait_until 20 title_changed "$window" "$previous" "$name" || fail "$link did not change the window"
  # Until the theme's cross-fade is over; a page that never gets there fails.
  matches() { shot "$window" "$name" && looks_like_linux "$name" "$@"; }
  wait_until 20 matches "$@" ||
    fail "the $name page does not look like the Linux build's docs/$name.png: $difference (see $shots/$name.png)"
  say "$link: the $name page, in the colours and with the text boxes of docs/$name.png"
  if [[ -n ${PARVOLA_SCREENSHOTS:-} ]]; then cp "$shots/$name.png" "$PARVOLA_SCREENSHOTS/windows-$name.png"; fi
}
# The space page's spinner turns: only its top bar is compared.
compare_page 'parvola://space/3f2a9c1e-0b7d-4e55-9a61-2c8d7e4f1b00' space space-def "$top_bar"
compare_page 'parvola:/nowhere' error space "$top_bar" "$body"
compare_page 'parvola:/' home error "$top_bar" "$body"

# --- 5. a link brings the minimised window back, in front ----------------
# Only from the normal state: Wine without a window manager drops a window's
# maximised state whenever it is activated, whoever activates it.
window_state() { win 'C:\e2e\window_state.exe' "$@" | tr -d '\r'; }
in_state() {  # in_state TITLE "STATE FOREGROUND": as window_state shows it
  [[ $(window_state show "$1" 2>/dev/null) == "$2" ]]
}
win 'C:\e2e\window_state.exe' browser &
browser_pid=$!
wait_until 30 in_state Browser "normal foreground" || fail "the browser window did not take the foreground"
window_state minimise Parvola
window_state activate Browser  # the user clicks into the browser
wait_until 20 in_state Browser "normal foreground" || fail "the browser did not come to the foreground"
in_state Parvola "minimised background" || fail "the window was not minimised behind another: $(window_state show Parvola)"
open_link_and_wait 'parvola://space/5c1d7e2a-0b7d-4e55-9a61-2c8d7e4f1b01' ||
  fail "handing a link over to the minimised window failed"
wait_until 20 in_state Parvola "normal foreground" ||
  fail "after a link, the minimised window is $(window_state show Parvola), not normal in the foreground"
wait_until 20 title_changed "$window" home front || fail "the restored window does not show the link"
say "a link clicked in another window brought the minimised window back and into the foreground, with its page"
window_state close Browser
wait "$browser_pid" || fail "the browser window did not close"

# --- 6. closing the window quits the app ---------------------------------
python3 "$repo/tests/soak/close_window.py" Parvola >/dev/null || fail "no window to close"
wait_until 30 no_window || fail "the window did not close"
"$wineserver" -w
say "closing the window quit Parvola"

# --- 7. installing over a running Parvola ---------------------------------
# A window of the installed copy, and its process's Unix PID (Wine's
# _NET_WM_PID).
open_window() {  # open_window LINK
  win 'C:\e2e\open_link.exe' "$1" || fail "the registered command did not start"
  wait_until 60 one_window || fail "no window titled Parvola appeared for $1"
  window=$(windows_titled)
  app_pid=$(xdotool getwindowpid "$window")
  [[ -n $app_pid && -d /proc/$app_pid ]] || fail "no process behind the window"
  wait_until 30 painted "$window" running || fail "the window was never painted"
}
# Everything an installer or uninstaller could change.
state() {
  find "$install_dir" "$shortcut" -printf '%P %s %T@\n' 2>/dev/null | LC_ALL=C sort
  win reg query 'HKCU\Software\Classes\parvola' /s 2>/dev/null | tr -d '\r'
  win reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvola' /s 2>/dev/null | tr -d '\r'
}

open_window 'parvola://space/abc'
status=0
win 'C:\e2e\setup.exe' /S || status=$?
((status == 0)) || fail "the installer exited with $status over a running Parvola"
no_window || fail "the installer left the running Parvola's window open"
process_gone() { [[ ! -d /proc/$app_pid ]] || grep -q '^State:.*Z' "/proc/$app_pid/status" 2>/dev/null; }
wait_until 10 process_gone || fail "Parvola (pid $app_pid) still runs after the installer closed it"
"$wineserver" -w
python3 "$repo/tests/windows/check_notices.py" "$install_dir" >/dev/null || fail "the installation lacks notices"
say "a silent install over a running Parvola closed its window first, and installed (exit 0)"

open_window 'parvola://space/frozen'
state >"$out/state-before.txt"
kill -STOP "$app_pid"
status=0
win 'C:\e2e\setup.exe' /S || status=$?
((status == 2)) || { kill -CONT "$app_pid"; fail "over a frozen Parvola the installer exited with $status, not 2"; }
status=0
win "$win_install_dir\\Uninstall.exe" /S "_?=$win_install_dir" || status=$?
((status == 2)) || { kill -CONT "$app_pid"; fail "with a frozen Parvola the uninstaller exited with $status, not 2"; }
state >"$out/state-after.txt"
if ! cmp -s "$out/state-before.txt" "$out/state-after.txt"; then
  kill -CONT "$app_pid"
  diff "$out/state-before.txt" "$out/state-after.txt" >&2 || true
  fail "the installer or the uninstaller changed the installation while Parvola was frozen"
fi
one_window || { kill -CONT "$app_pid"; fail "the frozen Parvola's window went away"; }
kill -CONT "$app_pid"
say "with Parvola frozen, the silent installer and uninstaller gave up with exit code 2 and changed nothing"
wait_until 30 no_window || fail "resumed, Parvola did not act on the request to close"
"$wineserver" -w
say "resumed, Parvola closed as it had been asked"

# --- 8. uninstall ---------------------------------------------------------
uninstall() {
  win "$win_install_dir\\Uninstall.exe" /S || fail "the uninstaller failed"
  # It runs from a copy of itself in %TEMP%: wait for that one too.
  "$wineserver" -w
}
open_window 'parvola://space/uninstall'
uninstall
no_window || fail "the uninstaller left the running Parvola's window open"
[[ ! -e $install_dir ]] || fail "files are left: $(find "$install_dir" | head -n5 | tr '\n' ' ')"
[[ ! -e $shortcut ]] || fail "the Start-menu entry is left"
! has_key 'HKCU\Software\Classes\parvola' || fail "the scheme's key is left"
! has_key 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Parvola' || fail "the list of installed apps still has Parvola"
say "silent uninstall with the window open: it closed Parvola; no files, no Start-menu entry, no keys left"

# Another installation took the scheme over: uninstalling this one keeps it.
win 'C:\e2e\setup.exe' /S || fail "the second installation failed"
"$wineserver" -w
other='"C:\Other\parvola.exe" "%1"'
win reg add "$command_key" /ve /d "$other" /f >/dev/null || fail "could not change the scheme's command"
uninstall
[[ $(reg_value "$command_key") == "$other" ]] || fail "the uninstaller removed a scheme that was not its own"
[[ ! -e $install_dir ]] || fail "files are left after the second uninstallation"
say "the uninstaller leaves a scheme that another installation took over"
say "passed"
