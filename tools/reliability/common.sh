# What the reliability campaigns share. Sourced by each campaign after
# `set -euo pipefail`, with $bin (the folder of the programs) and $keep (the
# folder that receives the files of a failed run) set by run.sh.
#
# A campaign runs on one virtual screen and one data folder for all its
# runs, so that every run starts from what the run before left behind.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../xdrive.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velox-reliability.XXXXXX")
pids=()
run_pids=()
at_exit=""
# A campaign stopped by a failing command (not by fail) keeps its run too,
# saying where it stopped: a program that died shows only as such a stop.
set -E
trap 'stopped_at="line $LINENO: $BASH_COMMAND"' ERR
trap 'status=$?; [ "$status" -eq 0 ] || [ -n "${kept:-}" ] || [ "$status" -ge 128 ] ||
          { echo "FAIL: stopped at ${stopped_at:-an unknown step} (status $status)" >&2; keep_run "stopped"; }
      stop_run; for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true
      eval "$at_exit"; rm -rf "$work"' EXIT
# Stopped from outside (a time limit), it still cleans up.
trap 'exit 143' TERM
trap 'exit 130' INT

say() { printf '%s\n' "$*"; }
fail() {
    echo "FAIL: $*" >&2
    keep_run "failed"
    exit 1
}

start_virtual_session "$work" || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
runs_dir="$work/runs"
mkdir -p "$runs_dir"

# Figures: sums over the runs of the keys of velox-survey-check's line.
declare -A total=()
add_figures() {
    local pair
    for pair in $1; do total[${pair%%=*}]=$(( ${total[${pair%%=*}]:-0} + ${pair#*=} )); done
}
figure() { echo "${total[$1]:-0}"; }

# Starts a run: the stand-in (options after the run's folder) and the
# program, in the environment of $program_env (NAME=VALUE words) when set;
# sets $run (the run's folder), $program and $window.
program_env=()
start_run() {
    run=$1
    shift
    mkdir -p "$run"
    stalls=()
    "$bin/velox-sim" --quiet --sent-copy "$run/sent" "$@" </dev/null >"$run/sim.log" 2>&1 &
    sim=$!
    run_pids=("$sim")
    wait_for 10 test -e "$PROGRAMDATA/Halvik/Ports/COM6" || fail "velox-sim registered no ports"
    env "${program_env[@]}" "$bin/velox61lx2" >"$run/program.log" 2>&1 &
    program=$!
    run_pids+=("$program")
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velox61LX2$' | head -n 1)
    [ -n "$window" ] || fail "no program window"
    work_log="$run"
}

# Ends what start_run started that is still running: the program (killed)
# and the stand-in (stopped, so that it removes its port entries).
stop_run() {
    local pid
    for pid in "${run_pids[@]:-}"; do [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true; done
    [ -n "${sim:-}" ] && kill "$sim" 2>/dev/null || true
    for pid in "${run_pids[@]:-}"; do [ -n "$pid" ] && wait "$pid" 2>/dev/null || true; done
    run_pids=()
    sim=""
}

# The program's end: true when it ended by itself within $1 seconds with status 0.
ended_cleanly() {
    wait_for "$1" bash -c "! kill -0 $program 2>/dev/null" || return 1
    local code=0
    wait "$program" || code=$?
    run_pids=("$sim")
    [ "$code" -eq 0 ]
}

# Ends the survey as an operator does: the messages still up answered (their
# titles in $messages), a pause, Exit answered Yes and Exit on the start
# screen; the program must then end by itself with status 0. Sets $file:
# the data file, moved into the run's folder.
end_survey() {
    mapfile -t messages < <(answer_messages)
    [ ${#messages[@]} -eq 0 ] || say "messages on the screen: $(printf '"%s" ' "${messages[@]}")"
    press space
    sleep 1
    leave_logging_and_program
    ended_cleanly 30 || fail "the program did not end cleanly"
    stop_run
    file=$(take_data_file)
    [ -n "$file" ] || fail "no data file"
}

# Moves the run's data file into the run's folder; prints its new path.
take_data_file() {
    local file
    file=$(data_file)
    [ -n "$file" ] || return 0
    mv "$file" "$run/"
    echo "$run/$(basename "$file")"
}

# Checks a data file the program left: whole records that the program's own
# reader reads to the end, and every record what the stand-in sent (with
# the windows "FROM-TO" of ticks where losses are expected as arguments).
# Adds the figures; returns 1 when the file is not sound, with what is wrong
# in $problems.
check_data_file() {
    local status=0
    problems=$(check_data_file_quietly "$@" 2>&1) || status=$?
    [ -f "$run/figures" ] && add_figures "$(cat "$run/figures")"
    return $status
}
check_data_file_quietly() {
    local file=$1
    shift
    local excuses=() window
    for window in "$@"; do excuses+=(--excuse "$window"); done
    for window in "${stalls[@]}"; do excuses+=(--stalled "$window"); done
    local size
    size=$(stat -c %s "$file")
    if [ $((size % 27)) -ne 0 ]; then
        echo "the file ends in a cut-off record ($size bytes)"
        return 1
    fi
    if [ "$size" -gt 0 ]; then
        local dumped
        if ! dumped=$("$bin/velox-dump" "$file" 2>&1 | wc -l) || ! "$bin/velox-dump" "$file" >/dev/null 2>&1; then
            echo "velox-dump found damaged records"
            return 1
        fi
        if [ "$dumped" -ne $((size / 27)) ]; then
            echo "velox-dump read $dumped of $((size / 27)) records"
            return 1
        fi
    fi
    local figures status=0
    figures=$("$bin/velox-survey-check" "${excuses[@]}" "$file" "$run/sent" 2>"$run/check.err") || status=$?
    echo "$figures" >"$run/figures"
    if [ $status -ne 0 ]; then
        echo "$figures"
        sed 's/^/  /' "$run/check.err"
        return 1
    fi
}

# Keeps the run's folder (data file, what was sent, logs) in $keep and says where.
keep_run() {
    [ -n "${run:-}" ] && [ -d "$run" ] || return 0
    kept=1
    mkdir -p "$keep"
    local dest="$keep/$(basename "$run")-$1"
    rm -rf "$dest"
    cp -r "$run" "$dest"
    [ -n "$(data_file)" ] && cp "$(data_file)" "$dest/" 2>/dev/null
    # What was on the screen: the windows' titles and a picture.
    for id in $(timeout 10 xdotool search --onlyvisible --name '.' 2>/dev/null); do
        timeout 5 xdotool getwindowname "$id" 2>/dev/null
    done >"$dest/windows" || true
    timeout 20 bash -c "$(declare -f screenshot); screenshot '$dest/screen.png'" || true
    # Where each thread of a program still running stands (a hang shows here).
    if [ -n "${program:-}" ] && kill -0 "$program" 2>/dev/null && command -v gdb >/dev/null; then
        timeout 60 gdb -p "$program" -batch -ex 'thread apply all bt' >"$dest/stacks" 2>&1 || true
    fi
    echo "kept in $dest" >&2
}

# Answers every message on the screen (each visible window but the
# program's own) with Return, and prints their titles, one a line. A
# message is modal: keys for the program's window wait behind it.
# Messages waiting behind the answered one come up in turn (at most ten rounds).
answer_messages() {
    local id title round answered
    for round in $(seq 10); do
        answered=0
        for id in $(timeout 10 xdotool search --onlyvisible --name '.' 2>/dev/null); do
            [ "$id" = "$window" ] && continue
            title=$(timeout 5 xdotool getwindowname "$id" 2>/dev/null) || continue
            echo "$title"
            timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || true
            timeout 10 xdotool key --delay 100 Return 2>/dev/null || true
            answered=1
            sleep 0.5
        done
        [ "$answered" -eq 1 ] || return 0
        sleep 1
    done
}

# Resident memory (kB), descriptors and threads of a process.
resident_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
descriptor_count() { ls "/proc/$1/fd" | wc -l; }
thread_count() { ls "/proc/$1/task" | wc -l; }

now_tick() { "$bin/velox-survey-check" --tick; }

# A pause storm, while logging: the program is held still for $2 ms, so that
# what the devices send piles up, and the pause key is pressed meanwhile,
# queued behind it. Kind $1 "window" holds only the window's thread (with
# velox-stall-thread): the readers read on and hand everything over to the
# hung window, and the pause must put what they read before it into the
# stretch it ends. Kind "program" stops the whole program (SIGSTOP): the
# frames wait on the line, and the stall goes into $stalls (FROM-TO ticks)
# for the check, since nothing sent then could be read before its end.
# storm_begin returns once the key is pressed, storm_end once the program
# runs again; storm_go then presses Go.
stalls=()
storm_begin() {
    storm_kind=$1
    storm_ms=$2
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || true
    if [ "$storm_kind" = window ]; then
        "$bin/velox-stall-thread" "$program" "$storm_ms" >"$run/stall" 2>&1 &
        stall_pid=$!
        wait_for 5 grep -q '^stalled' "$run/stall" || { why="the window was not held: $(cat "$run/stall")"; return 1; }
    else
        storm_from=$(now_tick)
        kill -STOP "$program"
    fi
    xdotool key space
}
storm_end() {
    if [ "$storm_kind" = window ]; then
        wait "$stall_pid" || { why="the window was not let go: $(cat "$run/stall")"; return 1; }
        stall_pid=""
    else
        sleep "$(awk -v ms="$storm_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
        kill -CONT "$program"
        stalls+=("$storm_from-$(now_tick)")
    fi
}
storm_go() {
    sleep_ms_between 300 800
    press g
}
# A whole storm of a random kind and length (200-1500 ms); returns 1 with
# the reason in $why when the window could not be held.
storm_kinds=(window program)
pause_storm() {
    storm_begin "${storm_kinds[$((RANDOM % 2))]}" "$(random_between 200 1500)" && storm_end && storm_go
}
# A random number from $1 to $2.
random_between() { echo $(( $1 + RANDOM % ($2 - $1 + 1) )); }
# Sleeps a random time from $1 to $2 milliseconds.
sleep_ms_between() { sleep "$(awk -v ms="$(random_between "$1" "$2")" 'BEGIN { printf "%.3f", ms / 1000 }')"; }
