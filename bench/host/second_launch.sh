#!/usr/bin/env bash
# How long a second launch takes, from its start to its exit, while the
# application runs (the hand-over of its link to the running window, as a
# user clicking a link sees it), next to the floor under it: a program that
# loads the same libraries and does nothing (qt_floor). The two run in turn,
# one of each per round, so that the machine's load falls on both alike.
# Runs on a virtual X server (Xvfb) of its own, with a session bus and a
# runtime directory of its own.
#
#   bench/host/second_launch.sh <parvola binary> <qt_floor binary> [rounds]
#
# Build both in Release first, e.g.
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVOLA_BENCH=ON
#   cmake --build build/release --target parvola qt_floor
# Prints the load average before and after, the median, minimum and maximum
# of each (31 rounds by default) and the ratio of the medians. Measure on a
# quiet machine; on a busy one, say how busy.
set -euo pipefail
usage="usage: second_launch.sh <parvola binary> <qt_floor binary> [rounds]"
app=${1:?$usage}
floor=${2:?$usage}
runs=${3:-31}
for program in "$app" "$floor"; do
  [[ -x $program ]] || { echo "second_launch: $program is not a program" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "second_launch: needs Xvfb (scripts/setup.sh)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "second_launch: needs xdotool (scripts/setup.sh)" >&2; exit 1; }

# shellcheck source=../../tests/testing/session_bus.sh
source "$(dirname "$0")/../../tests/testing/session_bus.sh"
work=$(mktemp -d)
x_pid='' app_pid=''
cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  stop_session_bus
  if [[ -n $x_pid ]]; then kill "$x_pid" 2>/dev/null || true; wait "$x_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A display number picked at random among the high ones, so that no other X
# server is met; Xvfb writes it once it is ready.
display_number=''
for _ in $(seq 20); do
  candidate=$((1000 + RANDOM % 29000))
  Xvfb ":$candidate" -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>/dev/null &
  x_pid=$!
  for _ in $(seq 300); do
    [[ -s $work/display ]] && break
    kill -0 "$x_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ $(head -n1 "$work/display" 2>/dev/null) == "$candidate" ]]; then display_number=$candidate; break; fi
  kill "$x_pid" 2>/dev/null || true
  wait "$x_pid" 2>/dev/null || true
  x_pid=''
done
[[ -n $display_number ]] || { echo "second_launch: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/run"
start_session_bus "$work"

"$app" "parvola://space/first" >/dev/null 2>&1 &
app_pid=$!
until xdotool search --onlyvisible --name '^Parvola$' >/dev/null; do
  kill -0 "$app_pid" 2>/dev/null || { echo "second_launch: the application ended at start" >&2; exit 1; }
  sleep 0.1
done

# Microseconds from the start of "$@" to its exit.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "second_launch: $* failed" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
# Median, minimum and maximum of the numbers on standard input, in ms.
summary() {
  sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f\n", v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }'
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
launches=() floors=()
for i in $(seq 1 "$runs"); do
  # Which goes first alternates from round to round.
  if ((i % 2)); then
    floors+=("$(timed "$floor")")
    launches+=("$(timed "$app" "parvola://space/run-$i")")
  else
    launches+=("$(timed "$app" "parvola://space/run-$i")")
    floors+=("$(timed "$floor")")
  fi
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r launch_median launch_min launch_max < <(printf '%s\n' "${launches[@]}" | summary)
read -r floor_median floor_min floor_max < <(printf '%s\n' "${floors[@]}" | summary)
printf 'second launch  median %6.1f ms  min %6.1f ms  max %6.1f ms  (%d runs)\n' "$launch_median" "$launch_min" "$launch_max" "$runs"
printf 'floor          median %6.1f ms  min %6.1f ms  max %6.1f ms  (%d runs)\n' "$floor_median" "$floor_min" "$floor_max" "$runs"
awk -v a="$launch_median" -v f="$floor_median" 'BEGIN { printf "ratio of the medians: %.2f\n", a / f }'
