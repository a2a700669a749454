#!/usr/bin/env bash
# ThreadSanitizer over the tests that run threads, in the build of the
# thread preset: by default the core's tests (the port readers, the
# hand-over to the window, the data file written from two threads, the
# serial layer on pseudo-terminals), which have no uninstrumented library
# under them. A data race fails the test that met it.
#   tsan.sh [LABELS]   (unit; "unit|gui" adds the windows, where races
#                       inside Qt, which TSan cannot see into, are suppressed
#                       by tests/tsan.supp; "e2e" the real programs)
set -euo pipefail
labels=${1:-unit}
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

cmake --preset thread >/dev/null
cd build/thread
if [[ $labels == *e2e* ]]; then
    nice cmake --build . -j "$(nproc)"
else
    # Only the tests asked for (and what they link): the test's name is its program's.
    mapfile -t tests < <(ctest -N -L "$labels" | sed -n 's/^ *Test *#[0-9]*: *//p')
    [ ${#tests[@]} -gt 0 ] || { echo "tsan.sh: no tests labelled $labels" >&2; exit 2; }
    nice cmake --build . -j "$(nproc)" --target "${tests[@]}"
fi

# Every race of a test is reported, then the test fails.
export TSAN_OPTIONS="second_deadlock_stack=1:halt_on_error=0${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
[ -f "$root/tests/tsan.supp" ] && TSAN_OPTIONS+=":suppressions=$root/tests/tsan.supp"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
nice ctest --output-on-failure -j "$(nproc)" -L "$labels" 2>&1 | tee "$log" || status=$?
read -r failed total < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$log")
races=$(grep -c 'WARNING: ThreadSanitizer' "$log" || true)
echo "=== tsan: labels=$labels tests=${total:-0} failed=${failed:-?} races_reported=$races"
exit $status
