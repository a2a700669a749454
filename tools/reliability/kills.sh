#!/usr/bin/env bash
# Random kills: runs of velox61lx2 logging against velox-sim (two sensors,
# GPS at 10 Hz), each killed with SIGKILL at a random moment of a survey:
# while the data file is created, while logging, inside a pause, inside a
# line start, after logging resumed, or (a quarter of the runs) inside a
# pause storm: while logging, the program held still briefly with the pause
# key queued behind what its devices sent, then Go, a few times over. After
# each kill the file must be whole records that the program's own reader
# reads to the end, and every record what the stand-in sent, in order, with
# nothing missing within a stretch of logging nor at the end of one that a
# pause closed. A killed file that passed is then continued in a new
# run against a fresh stand-in: chosen in the save dialog, a few seconds
# logged, the program left cleanly. Its killed bytes must stay as they
# were, the continuation header follow them on a record boundary, the whole
# file read to the end, and the appended part hold what the second stand-in
# sent. Every run starts from the settings the run before it left behind.
# A run that fails is kept and counted, and the campaign goes on; it fails
# at the end.
#   kills.sh [RUNS]   (3)
set -euo pipefail
runs=${1:-3}
source "$(dirname "$0")/common.sh"

phases=(create logging pause line resume storm)
declare -A killed_in=()
empty_files=0
no_file=0
continued=0
not_continuable=0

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
    if [ "$phase" = storm ]; then
        storm_until_killed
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

# Pause storms (see common.sh), the last one cut by the kill: while the
# program is held, once it runs again, or once Go is pressed. Returns 1 with
# the reason in $why when a storm could not be made.
storm_until_killed() {
    local storms
    storms=$(random_between 1 3)
    for _ in $(seq $((storms - 1))); do
        sleep_ms_between 500 2500
        pause_storm || return 1
    done
    sleep_ms_between 500 2500
    local ms
    ms=$(random_between 200 1500)
    storm_begin "${storm_kinds[$((RANDOM % 2))]}" "$ms" || return 1
    case $((RANDOM % 3)) in
        0) sleep_ms_between 0 "$ms" ;;
        1) storm_end || return 1; sleep_ms_between 0 500 ;;
        2) storm_end || return 1; storm_go; sleep_ms_between 0 1000 ;;
    esac
    storms_made=$((storms_made + storms))
}

# The records a data file of the program begins with, which it checks
# before it continues the file.
header_records=4

# Continues the killed data file $1 in a new run (a folder inside the
# killed run's) against a fresh stand-in: the file put back in the data
# folder and chosen, the count of its positions answered, a few seconds of
# logging, a pause and a clean end. Sets $file (the continued file, or the
# refused one), and $refused when the program refused it; returns 1 with
# the step that failed in $why.
continue_killed_file() {
    local killed=$1 name
    name=$(basename "$killed")
    refused=""
    cp "$killed" "$HOME/$name"
    start_run "$run/continued" --rate 10 --seed $((runs + n))
    sleep 1
    press l
    choose_data_file "${name%.*}" 2>"$run/step" || { why=$(cat "$run/step"); return 1; }
    wait_for 20 answered_append || { why="neither a count of positions nor a refusal"; return 1; }
    if dialog_open WARNING; then
        refused=1
        confirm_dialog WARNING || { why="the refusal was not answered"; return 1; }
        stop_run
        file=$(take_data_file)
        return 0
    fi
    confirm_dialog INFORMATION || { why="the count of positions was not answered"; return 1; }
    press g
    sleep_ms_between 1500 2500
    press space
    sleep 1
    # Its own fail, so that a program that does not end fails this run only.
    ( fail() { echo "$*" >"$run/step"; exit 1; }; leave_logging_and_program ) ||
        { why=$(cat "$run/step"); return 1; }
    ended_cleanly 10 || { why="the program did not end cleanly"; return 1; }
    stop_run
    file=$(take_data_file)
    [ -n "$file" ] || { why="the continued file is gone"; return 1; }
}
answered_append() { dialog_open INFORMATION || dialog_open WARNING; }

# Checks the continued file $1 against the killed one $2: the killed bytes
# unchanged, the continuation tag (the file's own, in lower case) right
# after them, the whole file read to the end, and the appended part (checked
# as a file of its own against what the second stand-in sent) holding
# readings. Adds the appended part's figures; returns 1 with what is wrong
# in $problems.
check_continued_file() {
    local file=$1 killed=$2 size records dumped tag
    size=$(stat -c %s "$killed")
    records=$(( $(stat -c %s "$file") / 27 ))
    tag="v$(head -c 9 "$killed" | tail -c +2)"
    problems=""
    if [ "$(stat -c %s "$file")" -le "$size" ]; then
        problems="nothing was appended"
    elif ! cmp -s -n "$size" "$file" "$killed"; then
        problems="the killed file's bytes changed"
    elif [ "$(tail -c +$((size + 1)) "$file" | head -c 9)" != "$tag" ]; then
        problems="no continuation tag \"$tag\" right after the killed bytes"
    elif ! dumped=$("$bin/velox-dump" "$file" | wc -l) || ! "$bin/velox-dump" "$file" >/dev/null 2>&1; then
        problems="velox-dump found damaged records in the continued file"
    elif [ "$dumped" -ne "$records" ] || [ $(( $(stat -c %s "$file") % 27 )) -ne 0 ]; then
        problems="velox-dump read $dumped of the continued file's $records records"
    fi
    [ -z "$problems" ] || return 1
    tail -c +$((size + 1)) "$file" >"$run/appended.RX2"
    check_data_file "$run/appended.RX2" || { problems="the appended part: $problems"; return 1; }
    grep -q ' readings=[1-9]' <<<" $(cat "$run/figures")" || { problems="no readings after the continuation header"; return 1; }
}

# Continues the killed file $1 that passed its check, and checks the
# continued one; says how it went in $continuation.
continue_run() {
    local killed=$1 killed_run=$run
    why=""
    if ! continue_killed_file "$killed"; then
        stop_run
        # The file stays with the run, not in the data folder for the next one.
        [ -z "$(data_file)" ] || mv "$(data_file)" "$killed_run/continued/"
        run=$killed_run
        run_failed "continuing the killed file: $why"
        continuation="not continued"
        return
    fi
    local continued_run=$run
    run=$killed_run
    if [ -n "$refused" ]; then
        if [ $(( $(stat -c %s "$killed") / 27 )) -lt "$header_records" ]; then
            not_continuable=$((not_continuable + 1))
            continuation="refused (no whole header)"
        else
            run_failed "the program refused to continue its own file"
            continuation="refused"
        fi
        return
    fi
    run=$continued_run
    if check_continued_file "$file" "$killed"; then
        continued=$((continued + 1))
        continuation="continued: $(cat "$run/figures")"
    else
        continuation="continued, but unsound"
        run=$killed_run
        run_failed "the continued file: $problems"
    fi
    run=$killed_run
}

failed=0
run_failed() {
    echo "FAIL: run $n (killed while $phase): $*" >&2
    bad=1
}

storms_made=0
for n in $(seq "$runs"); do
    # A quarter of the runs are killed in a storm, the others evenly in the other phases.
    if [ $((RANDOM % 4)) -eq 0 ]; then phase=storm; else phase=${phases[$((RANDOM % (${#phases[@]} - 1)))]}; fi
    start_run "$runs_dir/kill-$n" --rate 10 --seed "$n"
    sleep 1
    why=""
    bad=0
    survey_until_killed "$phase" || why="the survey did not reach the kill: $why"
    kill -0 "$program" 2>/dev/null || why+="${why:+; }the program ended before the kill"
    kill -9 "$program" 2>/dev/null || true
    # A stall cut short by the kill: the holder sees the program gone.
    [ -z "${stall_pid:-}" ] || { wait "$stall_pid" 2>/dev/null || true; stall_pid=""; }
    stop_run
    killed_in[$phase]=$(( ${killed_in[$phase]:-0} + 1 ))
    [ -z "$why" ] || run_failed "$why"

    file=$(take_data_file)
    rm -f "$run/figures"
    killed_figures=""
    continuation=""
    if [ -z "$file" ]; then
        [ "$phase" = create ] || [ -n "$why" ] || run_failed "no data file"
        no_file=$((no_file + 1))
    elif [ ! -s "$file" ]; then
        [ "$phase" = create ] || [ -n "$why" ] || run_failed "an empty data file"
        empty_files=$((empty_files + 1))
    elif ! check_data_file "$file"; then
        run_failed "$problems"
    else
        killed_figures=$(cat "$run/figures")
        continue_run "$file"
    fi
    say "run $n: killed while $phase; ${killed_figures:-$(cat "$run/figures" 2>/dev/null || echo 'no records')}${continuation:+; $continuation}"
    [ "$bad" -eq 0 ] || { failed=$((failed + 1)); keep_run failed; }
    rm -rf "$run"
done

summary="runs=$runs kills=$runs failed_runs=$failed storms=$storms_made"
for phase in "${phases[@]}"; do summary+=" in_$phase=${killed_in[$phase]:-0}"; done
say "=== kills: $summary no_file=$no_file empty_files=$empty_files continued=$continued" \
    "not_continuable=$not_continuable records=$(figure records) readings=$(figure readings)" \
    "sentences=$(figure sentences) lost=$(figure lost) corrupt=$(figure corrupt)"
[ "$failed" -eq 0 ]
