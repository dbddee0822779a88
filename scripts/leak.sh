#!/usr/bin/env bash
# The leak and growth check with its full counts: 10,000 visits of the space
# page through the router and 1,000,000 events through one guest session
# controller (tests/app/leak), run twice:
#   - built with AddressSanitizer, LeakSanitizer on (anything unreachable at
#     exit fails the run) and the quarantine off so that resident memory
#     means something;
#   - built as Release, with the system allocator, for the resident memory
#     the application really uses.
# Each run prints VmRSS and the live heap after the warm-up (the first tenth)
# and at the end, and fails if either grew by more than 1 MiB (under ASan the
# live heap alone is judged: resident memory there also holds the
# sanitizer's own records, which grow with every allocation stack it sees).
#
#   scripts/leak.sh                 full counts
#   LEAK_CYCLES=1000 LEAK_EVENTS=100000 scripts/leak.sh
#   LEAK_ASAN_DIR=... LEAK_RELEASE_DIR=... scripts/leak.sh   other build folders
set -euo pipefail
cd "$(dirname "$0")/.."

cycles=${LEAK_CYCLES:-10000}
events=${LEAK_EVENTS:-1000000}
asan_dir=${LEAK_ASAN_DIR:-build/leak-asan}
release_dir=${LEAK_RELEASE_DIR:-build/leak-release}
jobs=${LEAK_JOBS:-$(nproc)}

scripts/setup.sh
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export PARVOLA_LEAK_CYCLES=$cycles PARVOLA_LEAK_EVENTS=$events

build() {  # build <dir> <cmake options...>
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DPARVOLA_BENCH=OFF "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" --target test_app_leak
}

status=0
echo "== AddressSanitizer + LeakSanitizer: $cycles visits, $events events"
build "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DPARVOLA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp \
  "$asan_dir/tests/app/leak/test_app_leak" || status=1
((status == 0)) && echo "LeakSanitizer: no leak"

echo "== Release: $cycles visits, $events events"
build "$release_dir" -DCMAKE_BUILD_TYPE=Release
"$release_dir/tests/app/leak/test_app_leak" || status=1

((status == 0)) && echo "leak: PASS" || echo "leak: FAIL" >&2
exit $status
