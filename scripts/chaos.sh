#!/usr/bin/env bash
# The long chaos run of one window per user (tests/chaos/one_window_chaos.py):
# bursts of 1, 10 and 40 launches with and without a live instance, the
# instance stopped and resumed at random moments, killed while launches hand
# over, floods of idle and never-confirming connections; after each round one
# window, one listening socket, every acknowledged link shown and the last
# one on show. ./test runs 9 rounds with seed 1 (each kind once); this runs many more.
#
#   scripts/chaos.sh                    200 rounds, seed from the clock
#   CHAOS_ROUNDS=50 CHAOS_SEED=3 scripts/chaos.sh
#   CHAOS_APP=1 scripts/chaos.sh        the real application instead of the
#                                       host probe (window, socket and exit
#                                       checks only)
#
# Builds what it runs in build/chaos (Release). Prints one line per round and
# the figures at the end; a failing round prints its seed, so that it can be
# run again.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${CHAOS_ROUNDS:-200}
seed=${CHAOS_SEED:-$(date +%s)}
build=${CHAOS_BUILD_DIR:-build/chaos}

scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPARVOLA_TESTS=ON -DPARVOLA_BENCH=OFF >/dev/null
cmake --build "$build" -j"${CHAOS_JOBS:-$(nproc)}" --target host_probe parvola

app=()
if [[ ${CHAOS_APP:-0} == 1 ]]; then app=(--app "$build/src/app/parvola"); fi
echo "== chaos: $rounds rounds, seed $seed"
exec python3 tests/chaos/one_window_chaos.py --probe "$build/tests/framework/host/host_probe" "${app[@]}" \
  --rounds "$rounds" --seed "$seed"
