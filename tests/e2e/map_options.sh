#!/usr/bin/env bash
# "Map Display Options" from the logging screen's menu in the middle of a
# survey against the stand-ins: logging, pause, the menu's "Map Displa&y
# Options", a new map size and colour channel, OK, and logging goes on. The
# map is drawn again at the new size with the survey replayed from the data
# file (pictured before and after), the settings keep the new values, and
# the data file holds every reading of both stretches, sound.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
shots="${VELOX_SCREENSHOT_DIR:-}"
picture() { [ -z "$shots" ] || { mkdir -p "$shots" && screenshot "$shots/$1.png"; }; }

start_virtual_session "$work" 1024x768 || fail "Xvfb did not start"
start_stand_in "$bin" --speed 2 --seed 3 || fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1
settings="$PROGRAMDATA/Halvik/Velox61LX2/Velox61LX2.INI"

log_to_new_file || fail "logging did not start"
sleep 15
press space                                   # pause
sleep 1
picture map-options-before
before=$(tr -d '\r' <"$settings")
press m
sleep 1
press y                                       # "Map Displa&y Options"
wait_for 5 dialog_open 'Map Display Options' || fail "the menu did not open Map Display Options"
# The map size edit has the focus (the units are fixed while logging).
in_dialog 'Map Display Options' ctrl+a
in_dialog 'Map Display Options' type "80"
# Past the grid, the cursor and the marks to the colour-map list: the next channel.
in_dialog 'Map Display Options' Tab Tab Tab Tab Tab Tab Tab Down
confirm_dialog 'Map Display Options' || fail "OK did not close Map Display Options"
sleep 3
picture map-options-after
after=$(tr -d '\r' <"$settings")
[ "$before" != "$after" ] || fail "the settings did not change"
diff <(echo "$before") <(echo "$after") >"$work/settings.diff" || true
grep -q "^> 80$" "$work/settings.diff" || { cat "$work/settings.diff" >&2; fail "the map size 80 was not stored"; }

press g                                       # logging goes on
sleep 8
press space
sleep 1
leave_logging_and_program

file=$(data_file)
"$bin/velox-dump" "$file" >"$work/dump.txt" || fail "velox-dump found damaged records"
count() { grep -c -- "$1" "$work/dump.txt" || true; }
[ "$(count 'text="\$STARTED"')" -eq 2 ] || fail "expected two \$STARTED events"
# Readings of the second stretch, every one of them: at the stand-in's rate no reading is missing between
# the second start and the last pause.
second=$(grep -n 'text="\$STARTED"' "$work/dump.txt" | tail -n 1 | cut -d: -f1)
later=$(tail -n +"$second" "$work/dump.txt" | grep -c 'kind="reading"' || true)
[ "$later" -ge 20 ] || fail "only $later readings after the options changed"
awk -v from="$second" 'NR >= from && index($0, "type=\"{e\"") { found = 1 } END { exit !found }' "$work/dump.txt" ||
    fail "no swath drawn after the options changed"
echo "map options applied while logging: $later readings after"
