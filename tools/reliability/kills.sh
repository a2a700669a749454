#!/usr/bin/env bash
# Random kills: runs of velox61lx2 logging against velox-sim (two sensors,
# GPS at 10 Hz), each killed with SIGKILL at a random moment of a survey:
# while the data file is created, while logging, inside a pause, inside a
# line start, or after logging resumed. After each kill the file must be
# whole records that the program's own reader reads to the end, and every
# record what the stand-in sent, in order, with nothing missing within a
# stretch of logging. Every run starts from the settings the killed run
# before it left behind.
#   kills.sh [RUNS]   (3)
set -euo pipefail
runs=${1:-3}
source "$(dirname "$0")/common.sh"

phases=(create logging pause line resume)
declare -A killed_in=()
empty_files=0
no_file=0

# One survey up to the kill in phase $1; returns when the program is killed.
survey_until_killed() {
    local phase=$1
    press l
    press_until_dialog f 'Create Data File' || fail "File never opened the save dialog"
    sleep 1
    if [ "$phase" = create ]; then
        in_dialog 'Create Data File' Return
        sleep_ms_between 0 800
        return
    fi
    confirm_dialog 'Create Data File' || fail "the save dialog did not close"
    wait_for 10 have_data_file || fail "no data file was created"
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
    press_until_dialog q 'Quick Line' || fail "no Quick Line question"
    in_dialog 'Quick Line' Return
    if [ "$phase" = line ]; then
        sleep_ms_between 0 600
        return
    fi
    wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Quick Line$' >/dev/null 2>&1" ||
        fail "Quick Line not answered"
    sleep 0.5
    press g
    sleep_ms_between 200 3000
}

for n in $(seq "$runs"); do
    phase=${phases[$((RANDOM % ${#phases[@]}))]}
    start_run "$runs_dir/kill-$n" --rate 10 --seed "$n"
    sleep 1
    survey_until_killed "$phase"
    kill -9 "$program"
    stop_run
    killed_in[$phase]=$(( ${killed_in[$phase]:-0} + 1 ))

    file=$(take_data_file)
    if [ -z "$file" ]; then
        [ "$phase" = create ] || fail "run $n: no data file after a kill while $phase"
        no_file=$((no_file + 1))
    elif [ ! -s "$file" ]; then
        [ "$phase" = create ] || fail "run $n: an empty data file after a kill while $phase"
        empty_files=$((empty_files + 1))
    else
        check_data_file "$file" || fail "run $n (killed while $phase): $problems"
    fi
    say "run $n: killed while $phase; $(cat "$run/figures" 2>/dev/null || echo 'no records')"
    rm -rf "$run"
done

summary="runs=$runs kills=$runs"
for phase in "${phases[@]}"; do summary+=" in_$phase=${killed_in[$phase]:-0}"; done
say "=== kills: $summary no_file=$no_file empty_files=$empty_files records=$(figure records)" \
    "readings=$(figure readings) sentences=$(figure sentences) lost=$(figure lost) corrupt=$(figure corrupt)"
say "(continuing a killed file when opened again is checked once the program can continue files)"
