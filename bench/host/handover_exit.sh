#!/usr/bin/env bash
# How long a second launch takes, from its start to its exit, while the
# application runs: the hand-over of its link to the running window, as a
# user clicking a link sees it. Runs on a virtual X server (Xvfb) of its own,
# with a session bus and a runtime directory of its own.
#
#   bench/host/handover_exit.sh <parvola binary> [runs]
#
# Build the binary in Release first, e.g.
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target parvola
# Prints every run in milliseconds, then the median, minimum and maximum
# (21 runs by default). Measure on a quiet machine.
set -euo pipefail
app=${1:?usage: handover_exit.sh <parvola binary> [runs]}
runs=${2:-21}
[[ -x $app ]] || { echo "handover_exit: $app is not a program" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "handover_exit: needs Xvfb (scripts/setup.sh)" >&2; exit 1; }
command -v xdotool >/dev/null || { echo "handover_exit: needs xdotool (scripts/setup.sh)" >&2; exit 1; }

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
[[ -n $display_number ]] || { echo "handover_exit: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/run
unset WAYLAND_DISPLAY
mkdir -m 700 "$work/run"
start_session_bus "$work"

"$app" "parvola://space/first" >/dev/null 2>&1 &
app_pid=$!
until xdotool search --onlyvisible --name '^Parvola$' >/dev/null; do
  kill -0 "$app_pid" 2>/dev/null || { echo "handover_exit: the application ended at start" >&2; exit 1; }
  sleep 0.1
done

samples=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  "$app" "parvola://space/run-$i" >/dev/null 2>&1
  end=$(date +%s%N)
  samples+=($(((end - start) / 1000)))
  awk -v i="$i" -v us="${samples[-1]}" 'BEGIN { printf "run %2d: %.1f ms\n", i, us / 1000 }'
done
printf '%s\n' "${samples[@]}" | sort -n | awk -v runs="$runs" '
  { v[NR] = $1 }
  END { printf "runs %d  median %.1f ms  min %.1f ms  max %.1f ms\n", runs, v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }'
