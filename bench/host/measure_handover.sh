#!/usr/bin/env bash
# Measures the time from a second launch to the running instance receiving
# the new location, over several runs, with the host probe (the host's
# start-up without the application's window, built with the tests).
#
# Run it after ./test, on a quiet machine:
#   bench/host/measure_handover.sh build/test/tests/framework/host/host_probe [runs]
# It prints the median, minimum and maximum over the runs (21 by default).
# The probe runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
# otherwise, in a runtime directory of its own.
set -euo pipefail
probe=${1:?usage: measure_handover.sh <host_probe> [runs]}
runs=${2:-21}
runtime=$(mktemp -d)
out=$runtime/first.out
trap 'kill "$first" 2>/dev/null || true; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

"$probe" >"$out" 2>/dev/null &
first=$!
until grep -q '^initial ' "$out"; do sleep 0.05; done

samples=()
for i in $(seq 1 "$runs"); do
  start=$(date +%s%N)
  "$probe" "parvola://space/run-$i" >/dev/null
  until grep -q "^pushed /space/run-$i " "$out"; do sleep 0.01; done
  received=$(grep "^pushed /space/run-$i " "$out" | awk '{print $3}')
  samples+=($(( (received - start) / 1000 )))
done
printf '%s\n' "${samples[@]}" | sort -n | awk -v runs="$runs" '
  { v[NR] = $1 }
  END { printf "runs %d  median %.1f ms  min %.1f ms  max %.1f ms\n", runs, v[int((NR + 1) / 2)] / 1000, v[1] / 1000, v[NR] / 1000 }'
