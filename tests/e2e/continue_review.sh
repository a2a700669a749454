#!/usr/bin/env bash
# Lunch break: velox61lx2 logs a survey against velox-sim and ends; started
# again, it first refuses a damaged file of its own kind (the file stays
# byte-identical), then continues the survey's file: the earlier bytes stay
# as they were, a continuation header (lower-case tag) follows, and the new
# readings follow it. In Stand By the operator walks through the survey in
# review mode (I, +, F, -, E) and goes on logging afterwards. Pictures of the
# continued map and of review go to VELOX_SCREENSHOT_DIR.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
dump_lines='tag\|STARTED'
targets="0.3,8,0.2,2500,0.8;-0.4,16,0.3,1200,0.7;0.6,24,0.2,4000,0.6"

# Chooses the file $1 (a base name in the data folder) in the save dialog.
choose_file() {
    choose_data_file "$1" || fail "$1 could not be chosen in the save dialog"
    sleep 1
}

# --- the morning: a survey logged into a new file
start_virtual_session "$work" || fail "Xvfb did not start"
start_stand_in "$bin" --speed 2 --seed 3 --targets "$targets" || fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1
log_to_new_file || fail "logging did not start"
sleep 15
press space                                          # pause
sleep 1
leave_logging_and_program
file=$(data_file)
[ -n "$file" ] || fail "no data file"
cp "$file" "$work/morning.RX2"
stop_session

# --- after lunch: the same data folder, the program started again
rm -f "$work/display"
start_virtual_session "$work" || fail "Xvfb did not start again"
start_stand_in "$bin" --speed 2 --seed 4 --targets "$targets" || fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1

# A damaged file of this kind is refused and left as it was.
printf 'VLXLX2  W108GPS...' >"$HOME/damaged.RX2"
cp "$HOME/damaged.RX2" "$work/damaged.before"
press l
choose_file damaged
wait_for 10 dialog_open WARNING || fail "no refusal of the damaged file"
confirm_dialog WARNING || fail "the refusal was not answered"
cmp -s "$HOME/damaged.RX2" "$work/damaged.before" || fail "the refused file was changed"

# The morning's file is continued: its survey so far is counted and redrawn.
choose_file "$(basename "$file" .RX2)"
wait_for 20 dialog_open INFORMATION || fail "no count of the file's positions"
confirm_dialog INFORMATION || fail "the count was not answered"
sleep 2
picture continued-map

# Review: enter, zoom in, fit all, zoom out, leave.
press i
sleep 2
press plus
sleep 2
press f
sleep 2
picture review-fit-all
press minus
sleep 2
press e
sleep 2

press g                                              # Go: the survey goes on
sleep 10
press space
sleep 1
leave_logging_and_program
stop_session

size=$(stat -c %s "$work/morning.RX2")
[ "$(stat -c %s "$file")" -gt "$size" ] || fail "nothing was appended"
cmp -s -n "$size" "$file" "$work/morning.RX2" || fail "the earlier bytes changed"
[ "$(dd if="$file" bs=1 skip="$size" count=9 2>/dev/null)" = 'vLXLX2  W' ] || fail "no continuation tag after the earlier bytes"
"$bin/velox-dump" "$file" >"$work/dump.txt" || fail "velox-dump found damaged records"
starts=$(grep -c 'text="\$STARTED"' "$work/dump.txt" || true)
[ "$starts" -ge 2 ] || fail "the continued logging did not start ($starts starts)"
# Readings after the continuation header.
awk '/tag/ && /vLXLX2/ { after = 1 } after && /kind="reading"/ { n++ } END { exit n > 10 ? 0 : 1 }' \
    "$work/dump.txt" || fail "no readings after the continuation header"
echo "file continued and reviewed"
