#!/usr/bin/env bash
# instructions.sh - instructions a program executes, counted by valgrind's
# callgrind: a figure the machine's load does not move (a loaded machine
# moves every time). In a private session (see lib.sh).
#
# usage: instructions.sh [--build DIR] [-s SECONDS] NAME=COMMAND...
#
# For each program, once:
# - start: the instructions of all its threads from its start until frame_probe
#   sees its first painted frame (counted a little past it: the probe's
#   wake-up and the dump take a moment);
# - sitting: after 3 s more, the counters are zeroed, then for -s seconds
#   (default 10) the frames reaching the X server are counted; instructions
#   per second and per frame.
# Under valgrind a program runs some 50 times slower, so its timers may
# fire late: per frame is the figure to compare.
#
# example:
#   B=build/release
#   bench/window/instructions.sh floor=$B/bench/window/floor \
#     parvola="$B/src/app/parvola parvola://space/3f2504e0-4f89-11d3-9a0c-0305e82c3301"
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=build/release seconds=10
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    -s) seconds=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *=*) break ;;
    *) bench_die "unknown option '$1' (see --help)" ;;
  esac
done
(($#)) || bench_die "give at least one program (see --help)"
command -v valgrind >/dev/null && command -v callgrind_control >/dev/null ||
  bench_die "needs valgrind (scripts/setup.sh bench)"
bench_programs "$@"
bench_probe "$build"
bench_session

# Total instructions in the callgrind dump file $1.
totals() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

# The newest dump of process $1 (callgrind numbers them .1, .2, ...).
newest_dump() { ls -t "$BENCH_WORK"/callgrind."$1".* 2>/dev/null | head -n1; }

printf '%-12s %-18s %-16s %-10s %s\n' program "start Ir" "sitting Ir/s" fps "Ir/frame"
for ((i = 0; i < ${#BENCH_NAMES[@]}; i++)); do
  eval "cmd=(${BENCH_COMMANDS[$i]})" || bench_die "cannot split '${BENCH_COMMANDS[$i]}'"
  if ! bench_start Parvola valgrind --tool=callgrind --callgrind-out-file="$BENCH_WORK/callgrind.%p" "${cmd[@]}"; then
    echo "${BENCH_NAMES[$i]}: did not paint under valgrind" >&2
    continue
  fi
  pid=$BENCH_CHILD
  callgrind_control -d start "$pid" >/dev/null 2>&1
  start=$(totals "$(newest_dump "$pid")")
  sleep 3
  callgrind_control -z "$pid" >/dev/null 2>&1
  frames=$(bench_field frames "$("$BENCH_PROBE" count --window "$(bench_field window "$BENCH_FIRST")" \
    --seconds "$seconds")")
  callgrind_control -d sitting "$pid" >/dev/null 2>&1
  sitting=$(totals "$(newest_dump "$pid")")
  bench_stop
  awk -v n="${BENCH_NAMES[$i]}" -v a="$start" -v b="$sitting" -v f="$frames" -v s="$seconds" 'BEGIN {
    printf "%-12s %-18.0f %-16.0f %-10.1f %.0f\n", n, a, b / s, f / s, (f > 0 ? b / f : 0) }'
done
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), valgrind $(valgrind --version | sed 's/valgrind-//')"
