#!/usr/bin/env bash
# Random kills: runs of velox61lx2 logging against velox-sim (two sensors,
# GPS at 10 Hz), each killed with SIGKILL at a random moment of a survey:
# while the data file is created, while logging, inside a pause, inside a
# line start, or after logging resumed. After each kill the file must be
# whole records that the program's own reader reads to the end, and every
# record what the stand-in sent, in order, with nothing missing within a
# stretch of logging. Every run starts from the settings the killed run
# before it left behind. A run that fails is kept and counted, and the
# campaign goes on; it fails at the end.
#   kills.sh [RUNS]   (3)
set -euo pipefail
runs=${1:-3}
source "$(dirname "$0")/common.sh"

phases=(create logging pause line resume)
declare -A killed_in=()
empty_files=0
no_file=0

# One survey up to the moment of the kill in phase $1; returns 1 with the
# step that failed in $why when the program did not get there.
survey_until_killed() {
    local phase=$1
    press l
    press_until_dialog f 'Create Data File' || { why="File never opened the save dialog"; return 1; }
    sleep 1
    if [ "$phase" = create ]; then
        in_dialog 'Create Data File' Return
        sleep_ms_between 0 800
        return
    fi
    confirm_dialog 'Create Data File' || { why="the save dialog did not close"; return 1; }
    wait_for 10 have_data_file || { why="no data file was created"; return 1; }
    sleep 1
    press g
    if [ "$phase" = logging ]; then
        sleep_ms_between 200 6000
        return
    fi
    sleep_ms_between 2000 4000
    press space
    if [ "$phase" = pause ]; then
        sleep_ms_between 0 600
        return
    fi
    sleep 1
    press_until_dialog q 'Quick Line' || { why="no Quick Line question"; return 1; }
    in_dialog 'Quick Line' Return
    if [ "$phase" = line ]; then
        sleep_ms_between 0 600
        return
    fi
    wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Quick Line$' >/dev/null 2>&1" ||
        { why="Quick Line not answered"; return 1; }
    sleep 0.5
    press g
    sleep_ms_between 200 3000
}

failed=0
run_failed() {
    echo "FAIL: run $n (killed while $phase): $*" >&2
    bad=1
}

for n in $(seq "$runs"); do
    phase=${phases[$((RANDOM % ${#phases[@]}))]}
    start_run "$runs_dir/kill-$n" --rate 10 --seed "$n"
    sleep 1
    why=""
    bad=0
    survey_until_killed "$phase" || why="the survey did not reach the kill: $why"
    kill -0 "$program" 2>/dev/null || why+="${why:+; }the program ended before the kill"
    kill -9 "$program" 2>/dev/null || true
    stop_run
    killed_in[$phase]=$(( ${killed_in[$phase]:-0} + 1 ))
    [ -z "$why" ] || run_failed "$why"

    file=$(take_data_file)
    rm -f "$run/figures"
    if [ -z "$file" ]; then
        [ "$phase" = create ] || [ -n "$why" ] || run_failed "no data file"
        no_file=$((no_file + 1))
    elif [ ! -s "$file" ]; then
        [ "$phase" = create ] || [ -n "$why" ] || run_failed "an empty data file"
        empty_files=$((empty_files + 1))
    elif ! check_data_file "$file"; then
        run_failed "$problems"
    fi
    say "run $n: killed while $phase; $(cat "$run/figures" 2>/dev/null || echo 'no records')"
    [ "$bad" -eq 0 ] || { failed=$((failed + 1)); keep_run failed; }
    rm -rf "$run"
done

summary="runs=$runs kills=$runs failed_runs=$failed"
for phase in "${phases[@]}"; do summary+=" in_$phase=${killed_in[$phase]:-0}"; done
say "=== kills: $summary no_file=$no_file empty_files=$empty_files records=$(figure records)" \
    "readings=$(figure readings) sentences=$(figure sentences) lost=$(figure lost) corrupt=$(figure corrupt)"
say "(continuing a killed file when opened again is checked once the program can continue files)"
[ "$failed" -eq 0 ]
