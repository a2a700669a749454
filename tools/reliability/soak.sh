#!/usr/bin/env bash
# Soak: one long survey against velox-sim (two sensors, GPS at 10 Hz),
# sampling the program's resident memory, descriptors and threads every
# minute (every quarter of the run when it is shorter than four minutes).
# After the first minutes everything must stay flat: the same threads and
# descriptors as after the warm-up, and memory within 10 % + 8 MB of it.
# The file must then be whole, every record what the stand-in sent and
# nothing missing.
#   soak.sh [MINUTES]   (2)
# VELOX_SOAK_SPEED runs the stand-in that many times faster than real time
# (1): more readings per minute, a longer walk over the site.
set -euo pipefail
minutes=${1:-2}
source "$(dirname "$0")/common.sh"
speed=${VELOX_SOAK_SPEED:-1}

seconds=$((minutes * 60))
every=60
[ "$minutes" -lt 4 ] && every=$((seconds / 4))
warm_up=$(( minutes >= 10 ? 300 : seconds / 2 ))   # the sample that later ones are held to

start_run "$runs_dir/soak" --rate 10 --seed "$RANDOM" --speed "$speed"
sleep 1
log_to_new_file || fail "logging did not start"
sleep 5

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$program/stat"; }
samples="$run/samples"
printf '%8s %10s %12s %8s %10s\n' seconds rss_kB descriptors threads records >"$samples"
sample() {
    kill -0 "$program" 2>/dev/null || fail "the program ended during the soak"
    printf '%8d %10d %12d %8d %10d\n' "$1" "$(resident_kb "$program")" "$(descriptor_count "$program")" \
        "$(thread_count "$program")" "$(( $(stat -c %s "$(data_file)") / 27 ))" | tee -a "$samples"
}
start_ticks=$(cpu_ticks)
began=$(now_tick)
sed -n 1p "$samples"
sample 0
for ((at = every; at <= seconds; at += every)); do
    while [ $(( ($(now_tick) - began) / 1000 )) -lt "$at" ]; do sleep 1; done
    sample "$at"
done
cpu=$(awk -v t="$(( $(cpu_ticks) - start_ticks ))" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.1f", 100 * t / hz / s }')

end_survey
check_data_file "$file" || fail "$problems"

# Held to the first sample at or after the warm-up.
read -r base_rss base_fds base_threads < <(awk -v w="$warm_up" 'NR > 1 && $1 >= w { print $2, $3, $4; exit }' "$samples")
read -r first_rss < <(awk 'NR == 2 { print $2 }' "$samples")
read -r last_rss last_fds last_threads < <(tail -n 1 "$samples" | awk '{ print $2, $3, $4 }')
problems=""
[ "$last_threads" -le "$base_threads" ] || problems+="threads grew from $base_threads to $last_threads; "
[ "$last_fds" -le "$base_fds" ] || problems+="descriptors grew from $base_fds to $last_fds; "
[ "$last_rss" -le $((base_rss + base_rss / 10 + 8192)) ] ||
    problems+="memory grew from $((base_rss / 1024)) MB to $((last_rss / 1024)) MB after the warm-up; "
[ -z "$problems" ] || fail "$problems"
say "=== soak: runs=1 minutes=$minutes speed=$speed memory_start_kB=$first_rss memory_after_warm_up_kB=$base_rss" \
    "memory_end_kB=$last_rss descriptors=$base_fds/$last_fds threads=$base_threads/$last_threads cpu=$cpu%" \
    "records=$(figure records) readings=$(figure readings) sentences=$(figure sentences)" \
    "lost=$(figure lost) corrupt=$(figure corrupt)"
