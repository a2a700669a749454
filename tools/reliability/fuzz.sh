#!/usr/bin/env bash
# Fuzzing campaign: every libFuzzer target of the fuzz preset runs for the
# given time, one after the other, starting from its corpus in
# tests/fuzz/corpus/TARGET. What it finds that reaches new code is merged
# into that corpus, minimised: the named seeds stay as they are, the inputs
# the fuzzer found (named by their hash) are reduced to the fewest that
# cover as much. A crash, a leak, a timeout or an out-of-memory is kept in
# build/fuzz/crashes/TARGET and fails the campaign.
#   fuzz.sh [SECONDS] [TARGET-REGEX]   (60 seconds each, every target)
set -euo pipefail
seconds=${1:-60}
only=${2:-.}
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"

# Only the fuzz targets (and what they link) are built.
cmake --preset fuzz >/dev/null
mapfile -t all_targets < <(cmake --build --preset fuzz --target help | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony$/\1/p' |
    grep -v '_autogen' | grep -E -- "$only" || true)
[ ${#all_targets[@]} -gt 0 ] || { echo "fuzz.sh: no fuzz targets match $only" >&2; exit 2; }
nice cmake --build --preset fuzz -j "$(nproc)" --target "${all_targets[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/velox-fuzz.XXXXXX")
child=""
trap '[ -z "$child" ] || kill "$child" 2>/dev/null || true; rm -rf "$work"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Runs the command after it in the background with a hard time limit, so
# that a fuzzer that hangs ends the campaign's wait for it.
bounded() {
    local limit=$1
    shift
    timeout --kill-after=30 "$limit" "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=""
    return $status
}

is_hash_name() { [[ $(basename "$1") =~ ^[0-9a-f]{40}$ ]]; }

targets=("${all_targets[@]}")

results=()
crashed=0
for target in "${targets[@]}"; do
    exe="$root/build/fuzz/tests/$target"
    corpus="$root/tests/fuzz/corpus/$target"
    crashes="$root/build/fuzz/crashes/$target"
    found="$work/$target-found"
    mkdir -p "$corpus" "$crashes" "$found"
    touch "$work/$target-began"
    before=$(find "$corpus" -type f | wc -l)
    echo "=== $target: $seconds s from $before inputs"

    # New inputs go to the first folder; the corpus is only read.
    log="$work/$target.log"
    status=0
    bounded $((seconds + 120)) nice "$exe" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$found" "$corpus" >"$log" 2>&1 || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    faults=$(find "$crashes" -type f -newer "$work/$target-began" | wc -l)
    if [ "$status" -ne 0 ] || [ "$faults" -gt 0 ]; then
        crashed=$((crashed + 1))
        echo "FAIL: $target ended with status $status; $faults fault inputs in $crashes" >&2
        grep -E '^==[0-9]+==ERROR|SUMMARY|^Test unit written' "$log" | head -n 5 | sed 's/^/  /' >&2
    fi

    # Minimise: the named seeds, then the fewest of the fuzzer's inputs that add to them.
    merged="$work/$target-merged"
    mkdir -p "$merged"
    for f in "$corpus"/*; do [ -f "$f" ] && ! is_hash_name "$f" && cp "$f" "$merged/"; done
    mkdir -p "$work/$target-grown"
    for f in "$corpus"/*; do [ -f "$f" ] && is_hash_name "$f" && cp "$f" "$work/$target-grown/"; done
    if bounded $((seconds + 300)) nice "$exe" -merge=1 -timeout=10 "$merged" "$work/$target-grown" "$found" \
        >"$work/$target-merge.log" 2>&1; then
        find "$corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}$' -delete
        cp -n "$merged"/* "$corpus/" 2>/dev/null || true
    else
        echo "FAIL: $target: the corpus could not be merged (kept as it was)" >&2
        crashed=$((crashed + 1))
    fi
    after=$(find "$corpus" -type f | wc -l)
    results+=("$target executions=${executions:-0} corpus=$before->$after faults=$faults status=$status")
done

echo "=== fuzz: targets=${#targets[@]} seconds_each=$seconds failed_targets=$crashed"
for line in "${results[@]}"; do echo "  $line"; done
[ "$crashed" -eq 0 ]
