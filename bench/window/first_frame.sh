#!/usr/bin/env bash
# first_frame.sh - time from a program's start to its first painted frame,
# side by side with a yardstick, in a private session (see lib.sh).
#
# usage: first_frame.sh [--build DIR] [-n ROUNDS] [--pin] [--warmup N] NAME=COMMAND...
#
# The first program is the yardstick (the floor, bench/window/floor); the
# others are measured against it. Each round starts every program once, in
# an order that turns round from one round to the next (A B C, C B A, ...),
# so that a drift in the machine's speed hits all alike; each program's
# ratio is taken within its round, against the yardstick's run of that
# round, and the median of those ratios is reported with its range.
#
# A run: frame_probe (built with the benchmarks, in --build DIR, default
# build/release) is set up, then the program starts in a process group of
# its own; the probe reports when its window titled "Parvola" is mapped and
# when it is painted (a sampled row holds two colours), and the CPU time
# the program had used by then (all threads, from /proc). The program is
# then stopped. --pin runs the X server and the programs on core 0.
#
# example, from the repository's root, after a Release build with benchmarks:
#   B=build/release
#   bench/window/first_frame.sh -n 20 floor=$B/bench/window/floor \
#     parvola="$B/src/app/parvola parvola://space/3f2504e0-4f89-11d3-9a0c-0305e82c3301"
#
# Commands are split like shell words; to set a variable write
# 'env NAME=value cmd'. Each program gets a fresh runtime directory state
# (the application's instance socket goes with it when it is stopped).
set -u
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build=build/release rounds=10 pin= warmup=1
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    -n) rounds=$2; shift 2 ;;
    --pin) pin=--pin; shift ;;
    --warmup) warmup=$2; shift 2 ;;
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

# run I: one run of program I; prints "painted_ms cpu_ms" or nothing.
run() {
  local -a cmd
  eval "cmd=(${BENCH_COMMANDS[$1]})" || bench_die "cannot split '${BENCH_COMMANDS[$1]}'"
  bench_start Parvola "${cmd[@]}" || return 1
  bench_stop
  echo "$(bench_field painted_ms "$BENCH_FIRST") $(bench_field cpu_ms "$BENCH_FIRST")"
  sleep 0.3
}

for ((w = 0; w < warmup; w++)); do
  for ((i = 0; i < count; i++)); do run "$i" >/dev/null; done
done

declare -A painted cpu
for ((r = 0; r < rounds; r++)); do
  order=()
  for ((i = 0; i < count; i++)); do order+=($((r % 2 ? count - 1 - i : i))); done
  line="round $((r + 1)):"
  for i in "${order[@]}"; do
    result=$(run "$i") || result="NA NA"
    read -r p c <<<"$result"
    painted[$r,$i]=$p cpu[$r,$i]=$c
    line+=" ${BENCH_NAMES[$i]} ${p} ms (cpu ${c} ms)"
  done
  echo "$line" >&2
done

echo "first painted frame, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)${pin:+, pinned to core 0}"
echo "$rounds rounds; medians [min-max]; ratio = median of the ratios to ${BENCH_NAMES[0]} within each round"
printf '%-12s %-24s %-22s %-22s %s\n' program "wall ms" "wall ratio" "cpu ms" "cpu ratio"
for ((i = 0; i < count; i++)); do
  walls=() cpus=() wall_ratios=() cpu_ratios=()
  for ((r = 0; r < rounds; r++)); do
    p=${painted[$r,$i]} c=${cpu[$r,$i]} p0=${painted[$r,0]} c0=${cpu[$r,0]}
    [[ $p == NA || $p0 == NA ]] && continue
    walls+=("$p") cpus+=("$c")
    wall_ratios+=("$(awk -v a="$p" -v b="$p0" 'BEGIN { printf "%.4f", a / b }')")
    cpu_ratios+=("$(awk -v a="$c" -v b="$c0" 'BEGIN { printf "%.4f", a / b }')")
  done
  read -r wm wl wh <<<"$(bench_median "${walls[@]}")"
  read -r cm cl ch <<<"$(bench_median "${cpus[@]}")"
  read -r rm rl rh <<<"$(bench_median "${wall_ratios[@]}")"
  read -r qm ql qh <<<"$(bench_median "${cpu_ratios[@]}")"
  printf '%-12s %-24s %-22s %-22s %s\n' "${BENCH_NAMES[$i]}" "$wm [$wl-$wh]" "$rm [$rl-$rh]" "$cm [$cl-$ch]" \
    "$qm [$ql-$qh]"
done
