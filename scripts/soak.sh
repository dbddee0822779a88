#!/usr/bin/env bash
# Soak test of the real application on a virtual X display. Run by hand (CI
# does not run it); it stops by itself and talks only to this machine.
#
#   scripts/soak.sh
#
# What it does:
#   1. builds parvola (Release) in $SOAK_BUILD_DIR (default build/soak);
#   2. starts Xvfb on a free display and parvola on a space link, with a
#      private session bus and runtime directory so that it never meets
#      another instance;
#   3. hands $SOAK_LINKS space links (default 10000), each with a fresh UUID
#      and each followed by a link to the welcome page (so every space page
#      is left and a new one made), to the running instance over its local
#      socket as later launches do (tests/soak/push_links.py), pausing
#      $SOAK_PUSH_INTERVAL seconds (0.01) after each hand-over, within
#      $SOAK_PUSH_DEADLINE seconds (600);
#   4. leaves one space page with its spinner running for $SOAK_SECONDS
#      (default 600), sampling the resident memory (VmRSS) and CPU time of
#      the process every $SOAK_SAMPLE seconds (5);
#   5. checks that the application is still responsive: a link to the
#      welcome page and then to a last space page are acknowledged, the
#      screen changes between the two, and the spinner still moves;
#   6. closes the window as a window manager would (tests/soak/close_window.py)
#      and waits for the application to quit by itself; stops its own Xvfb
#      (and the application, if it is still there) by PID, also on Ctrl-C,
#      and prints the figures.
#
# Passes when every link was acknowledged, the process never died, the
# responsiveness checks hold, the application quits with status 0 once its
# window is closed, and VmRSS at the end of the spinner phase is at most
# $SOAK_RSS_SLACK_KB (1024) above its value at the start of that phase.
#
# SOAK_SANITIZE=1 runs the application built with AddressSanitizer and
# UndefinedBehaviorSanitizer instead (Debug, in build/soak-asan by default),
# LeakSanitizer checking at its exit; resident memory is then shown, not
# judged (the sanitizer's quarantine holds freed memory). Use smaller counts:
#   SOAK_SANITIZE=1 SOAK_LINKS=1000 SOAK_SECONDS=60 scripts/soak.sh
# Screenshots, the RSS log and the application's output stay in
# $SOAK_OUT (default a fresh directory under /tmp), named in the summary.
set -euo pipefail
cd "$(dirname "$0")/.."

links=${SOAK_LINKS:-10000}
push_deadline=${SOAK_PUSH_DEADLINE:-600}
push_interval=${SOAK_PUSH_INTERVAL:-0.01}
spin_seconds=${SOAK_SECONDS:-600}
sample=${SOAK_SAMPLE:-5}
slack_kb=${SOAK_RSS_SLACK_KB:-1024}
sanitize=${SOAK_SANITIZE:-0}
if ((sanitize)); then
  build=${SOAK_BUILD_DIR:-build/soak-asan}
  config=(-DCMAKE_BUILD_TYPE=Debug -DPARVOLA_SANITIZE=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
else
  build=${SOAK_BUILD_DIR:-build/soak}
  config=(-DCMAKE_BUILD_TYPE=Release)
fi
out=${SOAK_OUT:-$(mktemp -d /tmp/parvola-soak.XXXXXX)}
mkdir -p "$out"

echo "== building parvola (${config[*]}) in $build"
cmake -S . -B "$build" -G Ninja "${config[@]}" >/dev/null
cmake --build "$build" -j"${SOAK_JOBS:-2}" --target parvola
app_binary=$build/src/app/parvola

# shellcheck source=tests/testing/session_bus.sh
source tests/testing/session_bus.sh
xvfb_pid="" app_pid="" sampler_pid="" push_pid="" runtime=""
cleanup() {
  local pid
  for pid in "$push_pid" "$sampler_pid" "$app_pid" "$xvfb_pid"; do
    if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  stop_session_bus
  wait 2>/dev/null || true
  if [[ -n $runtime ]]; then rm -rf "$runtime"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display nobody uses.
display=""
for n in $(seq 90 190); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=$n; break; fi
done
[[ -n $display ]] || { echo "soak: no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
[[ -e /tmp/.X11-unix/X$display ]] || { echo "soak: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
runtime=$(mktemp -d /tmp/parvola-soak-run.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
start_session_bus "$out"

"$app_binary" "parvola://space/$(cat /proc/sys/kernel/random/uuid)" >"$out/app.log" 2>&1 &
app_pid=$!
sock=""
for _ in $(seq 200); do
  # The instance's address is a link to its socket.
  sock=$(find "$runtime" -maxdepth 1 -type l -name 'parvola*.sock' | head -n1)
  [[ -n $sock ]] && break
  sleep 0.1
done
[[ -n $sock ]] || { echo "soak: the application did not start listening" >&2; exit 1; }

clk=$(getconf CLK_TCK)
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat"; }
alive() { kill -0 "$app_pid" 2>/dev/null; }

# Samples for the whole run: seconds since start, VmRSS in kB, CPU ticks.
t0=$(date +%s)
(
  while alive; do
    echo "$(($(date +%s) - t0)) $(rss_kb) $(cpu_ticks)" >>"$out/rss.log" 2>/dev/null || true
    sleep "$sample"
  done
) &
sampler_pid=$!

sleep 2
rss_start=$(rss_kb)
cpu_push_start=$(cpu_ticks)
echo "== pushing $links space links, each followed by a welcome link (deadline ${push_deadline}s); VmRSS at start ${rss_start} kB"
push_ok=1
# In the background, so that a signal reaches the trap at once.
python3 tests/soak/push_links.py "$sock" --count "$links" --home --interval "$push_interval" \
  --deadline "$push_deadline" >"$out/push.txt" &
push_pid=$!
wait "$push_pid" || push_ok=0
push_pid=""
cat "$out/push.txt"
alive || { echo "soak: FAIL: the application died while links were pushed" >&2; exit 1; }
rss_after_push=$(rss_kb)
cpu_push_end=$(cpu_ticks)

# One space page with its spinner for the rest of the run.
python3 tests/soak/push_links.py "$sock" --link "parvola://space/$(cat /proc/sys/kernel/random/uuid)" >/dev/null ||
  push_ok=0
sleep "$sample"
spin_t0=$(date +%s)
rss_spin_start=$(rss_kb)
cpu_spin_start=$(cpu_ticks)
echo "== spinner for ${spin_seconds}s; VmRSS after pushing ${rss_after_push} kB, at start ${rss_spin_start} kB"
rss_spin_middle=""
while (($(date +%s) - spin_t0 < spin_seconds)); do
  sleep 1
  alive || { echo "soak: FAIL: the application died with the spinner running" >&2; exit 1; }
  if [[ -z $rss_spin_middle ]] && (($(date +%s) - spin_t0 >= spin_seconds / 2)); then rss_spin_middle=$(rss_kb); fi
done
rss_spin_end=$(rss_kb)
cpu_spin_end=$(cpu_ticks)
: "${rss_spin_middle:=$rss_spin_end}"

# Responsiveness: the welcome page, then a last space page, each taken over
# the socket and shown; the spinner still turns.
responsive=1
shot() { import -display "$DISPLAY" -window root "$out/$1.png"; }
differ() { # differ a b: the two screenshots are not the same picture
  local diff
  diff=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  [[ ${diff%% *} != 0 ]]
}
python3 tests/soak/push_links.py "$sock" --link "parvola:///" >/dev/null || responsive=0
sleep 2
shot welcome
final_uuid=$(cat /proc/sys/kernel/random/uuid)
python3 tests/soak/push_links.py "$sock" --link "parvola://space/$final_uuid" >/dev/null || responsive=0
sleep 2
shot space-1
sleep 0.3
shot space-2
differ welcome space-1 || { echo "soak: the last link did not change the screen" >&2; responsive=0; }
differ space-1 space-2 || { echo "soak: the spinner does not move" >&2; responsive=0; }
alive || { echo "soak: FAIL: the application died at the end" >&2; exit 1; }
rss_end=$(rss_kb)

# Closing the window quits the application, which runs its exit code.
python3 tests/soak/close_window.py Parvola >/dev/null || echo "soak: no window titled Parvola to close" >&2
for _ in $(seq 300); do alive || break; sleep 0.1; done
quit="no"
if alive; then
  echo "soak: the application did not quit when its window was closed" >&2
else
  app_status=0
  wait "$app_pid" || app_status=$?
  app_pid=""
  quit="status $app_status"
fi

cpu_push=$(awk -v a="$cpu_push_start" -v b="$cpu_push_end" -v c="$clk" 'BEGIN {printf "%.1f", (b - a) / c}')
cpu_seconds=$(awk -v a="$cpu_spin_start" -v b="$cpu_spin_end" -v c="$clk" 'BEGIN {printf "%.1f", (b - a) / c}')
cpu_percent=$(awk -v s="$cpu_seconds" -v d="$spin_seconds" 'BEGIN {printf "%.1f", (d > 0) ? 100 * s / d : 0}')
growth=$((rss_spin_end - rss_spin_start))

echo "== soak figures (output in $out)"
echo "links:          $(cat "$out/push.txt")"
echo "VmRSS kB:       start $rss_start, after pushing $rss_after_push"
echo "spinner phase:  ${spin_seconds}s, VmRSS kB start $rss_spin_start, middle $rss_spin_middle, end $rss_spin_end (growth $growth)"
echo "CPU, pushing:   ${cpu_push}s"
echo "CPU, spinner:   ${cpu_seconds}s (${cpu_percent}% of one core)"
echo "VmRSS at end:   $rss_end kB"
echo "quit:           $quit (after closing the window)"
echo "app output:     $(wc -l <"$out/app.log") lines ($out/app.log)"
echo "responsive:     $([[ $responsive == 1 ]] && echo yes || echo NO) (screenshots $out/welcome.png, $out/space-*.png; last space $final_uuid)"

status=0
((push_ok)) || { echo "soak: FAIL: not every link was acknowledged in time" >&2; status=1; }
((responsive)) || { echo "soak: FAIL: not responsive at the end" >&2; status=1; }
[[ $quit == "status 0" ]] || { echo "soak: FAIL: the application did not quit cleanly (see $out/app.log)" >&2; status=1; }
((sanitize || growth <= slack_kb)) || { echo "soak: FAIL: resident memory grew by $growth kB with the spinner running" >&2; status=1; }
((status == 0)) && echo "soak: PASS"
exit $status
