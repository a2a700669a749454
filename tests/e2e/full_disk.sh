#!/usr/bin/env bash
# The data folder runs full while logging, as the disk of a field laptop
# does. The folder is a small file system of its own: a tmpfs where one can
# be mounted (as root), else a file-size limit set on the running program
# (VELOX_FULL_DISK=limit chooses it). The "Data File" message comes up once
# and the program goes on for 20 s with it on screen; space is freed, and
# writing resumes by itself; Enter answers the message, logging pauses and
# the program ends normally. The file then holds whole records only, every
# reading is a frame the stand-in sent and every GPS group a line it sent,
# readings were written after the space came back, and no connection break
# was recorded: the readers never stalled behind the message.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
dump_lines='event'
at_exit=unmount_data_folder

start_virtual_session "$work" || fail "Xvfb did not start"

small_data_folder 4m
echo "full disk by: $how"

start_stand_in "$bin" --sent-copy "$work/sent" || fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1

records() { stat -c %s "$(data_file)" 2>/dev/null | awk '{print int($1 / 27)}'; }
more_records_than() { [ "$(records)" -gt "$1" ]; }
messages_shown() { xdotool search --onlyvisible --name '^Data File$' 2>/dev/null | wc -l; }

log_to_new_file || fail "logging did not start"
wait_for 30 more_records_than 60 || fail "logging wrote too little"

fill_disk
wait_for 30 dialog_open '^Data File$' || fail "no message when the disk ran full"
sleep 3
picture full-disk-message
sleep 17                                 # logging goes on with the message up
[ "$(messages_shown)" -eq 1 ] || fail "$(messages_shown) \"Data File\" messages on screen"
kill -0 "$program" 2>/dev/null || fail "the program ended on a full disk"

full_size=$(stat -c %s "$(data_file)")
free_disk
wait_for 15 more_records_than $((full_size / 27)) || fail "writing did not resume when space came back"
sleep 3
confirm_dialog '^Data File$' || fail "Enter did not answer the \"Data File\" message"
press space                              # pause
sleep 1
leave_logging_and_program
code=0
wait "$program" || code=$?
[ $code -eq 0 ] || fail "the program ended with exit code $code"

file=$(data_file)
size=$(stat -c %s "$file")
[ $((size % 27)) -eq 0 ] || fail "the data file ends in a cut-off record ($size bytes)"
"$bin/velox-dump" "$file" >"$work/dump.txt" || fail "velox-dump found damaged records"

# Every reading is a frame the stand-in sent: letter, gain and the four
# words (the first ten bytes; the current is the handler's mean).
xxd -p "$work/sent.em61-lx2" | tr -d '\n' | sed 's/../& /g' | grep -oE '([0-9a-f]{2} ){13}7f 7f ' |
    cut -c1-30 | tr -d ' ' | sort -u >"$work/sent-frames"
xxd -p -c 27 "$file" | grep -E '^(54|44|45|46|4d|4e|50|51)' | cut -c1-20 >"$work/readings"
[ -s "$work/readings" ] || fail "no readings in the file"
strange=$(grep -cvxFf "$work/sent-frames" "$work/readings" || true)
[ "$strange" -eq 0 ] || fail "$strange readings are no frame the stand-in sent"

# Every GPS group is a line the stand-in sent.
tr -d '\r' <"$work/sent.gps" | sort -u >"$work/sent-lines"
sed -n 's/.*  sentence="\([^"]*\)".*/\1/p' "$work/dump.txt" >"$work/sentences"
[ -s "$work/sentences" ] || fail "no GPS groups in the file"
strange=$(grep -cvxFf "$work/sent-lines" "$work/sentences" || true)
[ "$strange" -eq 0 ] || fail "$strange GPS groups are no line the stand-in sent"

# Readings came after the space did.
after=$(xxd -p -c 27 -s "$full_size" "$file" | grep -cE '^(54|44|45|46|4d|4e|50|51)' || true)
[ "$after" -gt 0 ] || fail "no reading was written after space came back"
! grep -q 'CONN BR' "$work/dump.txt" || fail "a connection break was recorded"
echo "full disk ($how): $(wc -l <"$work/readings") readings, $after after space came back, $((size / 27)) records"
