#!/usr/bin/env bash
# Builds the fuzz targets with clang-14 (libFuzzer + ASan + UBSan) and runs
# each for a bounded time over its committed seed corpus.
#   scripts/fuzz.sh [SECONDS]      default 60 per target
# New inputs go to build/fuzz/corpus/<name>/, never into the committed seeds.
# A crash leaves its input in build/fuzz/artifacts/ and fails the run.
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

CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARVOLA_FUZZ=ON -DPARVOLA_TESTS=OFF -DPARVOLA_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
mkdir -p build/fuzz/artifacts
for name in "${targets[@]}"; do
  bin=$(find build/fuzz/fuzz -name "fuzz_$name" -type f -executable | head -n 1)
  work=build/fuzz/corpus/$name
  mkdir -p "$work" "fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  "$bin" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/artifacts/"$name"- -print_final_stats=1 2>build/fuzz/"$name".log \
    || { tail -n 60 build/fuzz/"$name".log; echo "fuzz: $name FAILED"; exit 1; }
  grep -E '^stat::number_of_executed_runs' build/fuzz/"$name".log | sed "s/^/fuzz: $name /"
done
echo "fuzz: ${#targets[@]} passed, 0 failed"
