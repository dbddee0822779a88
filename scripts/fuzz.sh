#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer + ASan + UBSan) and runs
# each for a bounded time over its committed seed corpus.
#   scripts/fuzz.sh [SECONDS]      default 60 per target
# The targets live in the sanitizer build (build/sanitize), which
# ./test --sanitize shares. New inputs go to build/sanitize/corpus/<name>/,
# never into the committed seeds. A crash leaves its input in
# build/sanitize/artifacts/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

targets=()
for dir in fuzz/*/; do
  name=$(basename "$dir")
  [[ $name == corpus ]] && continue
  [[ -f $dir/CMakeLists.txt ]] && targets+=("$name")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets yet"
  exit 0
fi

out=build/sanitize
CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARVOLA_SANITIZE=ON -DPARVOLA_FUZZ=ON -DPARVOLA_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
mkdir -p "$out"/artifacts
for name in "${targets[@]}"; do
  bin=$(find "$out"/fuzz -name "fuzz_$name" -type f -executable | head -n 1)
  work="$out"/corpus/$name
  mkdir -p "$work" "fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  "$bin" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out"/artifacts/"$name"- -print_final_stats=1 2>"$out"/"$name".log \
    || { tail -n 60 "$out"/"$name".log; echo "fuzz: $name FAILED"; exit 1; }
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$out"/"$name".log | sed "s/^/fuzz: $name /" || true
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
