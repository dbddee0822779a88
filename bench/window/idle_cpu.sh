#!/usr/bin/env bash
# idle_cpu.sh - what a program costs while it sits on its first screen,
# side by side with a yardstick, in a private session (see lib.sh).
#
# usage: idle_cpu.sh [--build DIR] [-n ROUNDS] [-s SECONDS] [-w SECONDS] [--no-pin] NAME=COMMAND...
#
# The first program is the yardstick (the floor, bench/window/floor); the
# others are measured against it, in rounds as first_frame.sh runs them
# (every program once per round, the order turning round each time; ratios
# within a round; medians). By default the X server and the programs run
# on core 0, so that where the scheduler puts them does not decide.
#
# A run: the program starts (watched by frame_probe until its window is
# painted), settles for -w seconds (default 2), then for -s seconds
# (default 10) its CPU time (all threads, /proc schedstat, nanoseconds) and
# the X server's are read, its frames counted as the X server sees them
# (DAMAGE reports on its window) and its resident memory sampled.
#
# example (the space page's spinner against the floor's):
#   B=build/release
#   bench/window/idle_cpu.sh -n 5 floor=$B/bench/window/floor \
#     parvola="$B/src/app/parvola parvola://space/3f2504e0-4f89-11d3-9a0c-0305e82c3301"
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=build/release rounds=3 seconds=10 settle=2 pin=--pin
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    -n) rounds=$2; shift 2 ;;
    -s) seconds=$2; shift 2 ;;
    -w) settle=$2; shift 2 ;;
    --no-pin) pin=; shift ;;
    -h | --help) sed -n '2,/^set -u/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *=*) break ;;
    *) bench_die "unknown option '$1' (see --help)" ;;
  esac
done
(($# >= 2)) || bench_die "give the yardstick and at least one program (see --help)"
bench_programs "$@"
bench_probe "$build"
bench_session $pin
count=${#BENCH_NAMES[@]}

# run I: prints "cpu_pct x_pct fps rss_mib" or nothing.
run() {
  local -a cmd
  eval "cmd=(${BENCH_COMMANDS[$1]})" || bench_die "cannot split '${BENCH_COMMANDS[$1]}'"
  bench_start Parvola "${cmd[@]}" || return 1
  local window
  window=$(bench_field window "$BENCH_FIRST")
  sleep "$settle"
  local frames_file=$BENCH_WORK/frames
  "$BENCH_PROBE" count --window "$window" --seconds "$seconds" >"$frames_file" &
  local counter=$!
  local c0 x0 t0 c1 x1 t1 rss=()
  c0=$(bench_cpu_ns "$BENCH_CHILD")
  x0=$(bench_cpu_ns "$BENCH_XPID")
  t0=${EPOCHREALTIME/,/.}
  local i
  for ((i = 0; i < seconds; i++)); do
    sleep 1
    rss+=("$(bench_rss_kib "$BENCH_CHILD")")
  done
  c1=$(bench_cpu_ns "$BENCH_CHILD")
  x1=$(bench_cpu_ns "$BENCH_XPID")
  t1=${EPOCHREALTIME/,/.}
  wait "$counter"
  local frames
  frames=$(bench_field frames "$(cat "$frames_file")")
  bench_stop
  local rss_median
  read -r rss_median _ <<<"$(bench_median "${rss[@]}")"
  awk -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v t0="$t0" -v t1="$t1" -v f="$frames" -v s="$seconds" -v r="$rss_median" \
    'BEGIN { w = (t1 - t0) * 1e9; printf "%.3f %.3f %.1f %.1f\n", 100 * c / w, 100 * x / w, f / s, r / 1024 }'
  sleep 0.3
}

declare -A result
for ((r = 0; r < rounds; r++)); do
  order=()
  for ((i = 0; i < count; i++)); do order+=($((r % 2 ? count - 1 - i : i))); done
  line="round $((r + 1)):"
  for i in "${order[@]}"; do
    result[$r,$i]=$(run "$i") || result[$r,$i]=
    line+=" ${BENCH_NAMES[$i]} [${result[$r,$i]:-failed}]"
  done
  echo "$line  (cpu% x% fps MiB)" >&2
done

echo "sitting on the first screen, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)${pin:+, pinned to core 0}"
echo "$rounds rounds of ${seconds} s; medians [min-max]; ratio = median of the ratios to ${BENCH_NAMES[0]} within each round"
printf '%-12s %-22s %-22s %-20s %-20s %-12s %s\n' program "cpu % of a core" "cpu ratio" "X server cpu %" \
  "X ratio" fps "rss MiB"
for ((i = 0; i < count; i++)); do
  cpus=() xs=() fpss=() rsss=() ratios=() xratios=()
  for ((r = 0; r < rounds; r++)); do
    [[ -n ${result[$r,$i]} && -n ${result[$r,0]} ]] || continue
    read -r c x f m <<<"${result[$r,$i]}"
    read -r c0 x0 _ _ <<<"${result[$r,0]}"
    cpus+=("$c") xs+=("$x") fpss+=("$f") rsss+=("$m")
    ratios+=("$(awk -v a="$c" -v b="$c0" 'BEGIN { printf "%.4f", a / b }')")
    xratios+=("$(awk -v a="$x" -v b="$x0" 'BEGIN { printf "%.4f", (b > 0 ? a / b : 0) }')")
  done
  read -r cm cl ch <<<"$(bench_median "${cpus[@]}")"
  read -r rm rl rh <<<"$(bench_median "${ratios[@]}")"
  read -r xm xl xh <<<"$(bench_median "${xs[@]}")"
  read -r qm ql qh <<<"$(bench_median "${xratios[@]}")"
  read -r fm _ _ <<<"$(bench_median "${fpss[@]}")"
  read -r mm _ _ <<<"$(bench_median "${rsss[@]}")"
  printf '%-12s %-22s %-22s %-20s %-20s %-12s %s\n' "${BENCH_NAMES[$i]}" "$cm [$cl-$ch]" "$rm [$rl-$rh]" \
    "$xm [$xl-$xh]" "$qm [$ql-$qh]" "$fm" "$mm"
done
