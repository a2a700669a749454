#!/usr/bin/env bash
# A filter calibration as an operator does it on a new site: velox-sim plays
# an EM61-LX2 with offsets of its own over a soil (about 100 mV early) of
# filter factor 280 under the left coil and 450 under the right one (so that
# the two cannot be mixed up). On velox61lx2: Logging, File, Menu,
# "Ca&librate Filter"; the coils are lifted (the stand-in's key l)
# before OK, put down again at "Part 2" before OK, and the result accepted.
# The data file must then hold the in-air offsets and both factors beside
# the values in force before, and the settings file the new factors.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
dump_lines='null offset\|filter factor'

# Opens the menu and chooses the command of access key $1 until the dialog
# titled $2 opens. The key goes to the open menu itself, not to the window.
menu_command() {
    for _ in $(seq 5); do
        press m
        sleep 1
        xdotool key --delay 100 "$1"
        wait_for 3 dialog_open "$2" && return 0
        xdotool key Escape
    done
    return 1
}

open_sim_keys
start_virtual_session "$work" || fail "Xvfb did not start"
start_stand_in "$bin" --speed 2 --targets "" --offset 40,-12,25,9 --soil-factor 280,450 --soil-level 100 ||
    fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1

open_new_file || fail "no data file was opened"

menu_command l 'Filter Calibration Part 1' || fail "Calibrate Filter did not start"
sim_key l                                                  # coils in the air
sleep 1
confirm_dialog 'Filter Calibration Part 1' || fail "Part 1 not answered"
wait_for 30 dialog_open 'Filter Calibration Part 2' || fail "the in-air part did not end"
sim_key l                                                  # on the ground
sleep 1
screenshot "${VELOX_SCREENSHOT_DIR:-$work}/filter-calibration-part2.png" || true
confirm_dialog 'Filter Calibration Part 2' || fail "Part 2 not answered"
sleep 2
screenshot "${VELOX_SCREENSHOT_DIR:-$work}/filter-calibration-ground.png" || true
wait_for 40 dialog_open 'Filter Calibration Complete' || fail "the on-ground part did not end"
confirm_dialog 'Filter Calibration Complete' || fail "the result was not accepted"
sleep 1
leave_logging_and_program

"$bin/velox-dump" "$(data_file)" >"$work/dump.txt" || fail "velox-dump found damaged records"
# Header (2), line start (2), calibration (2).
factors=$(grep 'kind="filter factor"' "$work/dump.txt" | sed -n '5,6p')
[ "$(echo "$factors" | grep -c 'previousFactor=310$')" -eq 2 ] ||
    fail "the factors in force before (310) are not beside the new ones: $factors"
left=$(echo "$factors" | sed -n 1p | dump_field factor)
right=$(echo "$factors" | sed -n 2p | dump_field factor)
near() { awk -v v="$1" -v want="$2" -v within="$3" 'BEGIN { d = v - want; exit !(d <= within && -d <= within) }'; }
near "$left" 280 8.4 || fail "left factor $left is not within 3 % of the soil's 280"
near "$right" 450 13.5 || fail "right factor $right is not within 3 % of the soil's 450"

# The calibration's offsets come from the coils in the air: the instrument's own.
offsets=$(grep 'kind="null offset"' "$work/dump.txt" | sed -n '9,12p')
[ "$(echo "$offsets" | wc -l)" -eq 4 ] || fail "the calibration wrote no null offsets"
[ "$(echo "$offsets" | grep -c 'previousOffset=0$')" -eq 4 ] || fail "the previous offsets are not those in force (0)"
i=0
for want in 40 -12 25 9; do
    i=$((i + 1))
    got=$(echo "$offsets" | sed -n "${i}p" | dump_field offset)
    near "$got" "$want" 0.3 || fail "in-air offset $i is $got, the instrument's is $want"
done

# The settings file keeps the factors (its last two lines).
settings="$PROGRAMDATA/Halvik/Velox61LX2/Velox61LX2.INI"
kept_left=$(tr -d '\r' <"$settings" | tail -n 2 | sed -n 1p)
kept_right=$(tr -d '\r' <"$settings" | tail -n 1)
near "$kept_left" "$left" 0.005 || fail "the settings file keeps $kept_left, not $left"
near "$kept_right" "$right" 0.005 || fail "the settings file keeps $kept_right, not $right"
echo "filter factors: left $left (soil 280), right $right (soil 450)"
