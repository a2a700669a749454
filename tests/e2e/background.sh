#!/usr/bin/env bash
# Background files under the live map, as a field crew lays them: velox-sim
# walks its site and writes its buried targets as a labelled ASCII list; an
# earlier survey's data file holds a GPS line across the site. On
# velox61lx2, in Stand By: "Enter Background Files" loads the list (labelled
# type, geodetic columns, medium squares) and the data file (a thick line);
# both show on the map in the background grey. A new map size draws them
# again, "Remove Background Files" takes the line away, and leaving logging
# deletes the temporary files. The pictures go to VELOX_SCREENSHOT_DIR.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
shots="${VELOX_SCREENSHOT_DIR:-}"
picture() { [ -z "$shots" ] || { mkdir -p "$shots" && screenshot "$shots/$1.png"; }; }

# Opens the menu and goes $1 entries up from its end, until the dialog titled $2 opens.
menu_from_end() {
    local ups=$1 title=$2 keys=()
    for _ in $(seq "$ups"); do keys+=(Up); done
    for _ in $(seq 5); do
        press m
        sleep 1
        xdotool key --delay 100 "${keys[@]}" Return
        wait_for 3 dialog_open "$title" && return 0
        xdotool key Escape
    done
    return 1
}

# "Enter Background Files": the keys after $1 choose in the load dialog, the
# picker opens file $1, which must be drawn without a message.
load_background() {
    local file=$1
    shift
    menu_from_end 2 'Load BackGround File' || fail "Enter Background Files opened no load dialog"
    in_dialog 'Load BackGround File' "$@" Return
    wait_for 5 dialog_open '^Open$' || fail "no file picker for $file"
    in_dialog '^Open$' type "$file"
    in_dialog '^Open$' Return
    sleep 2
    ! dialog_open 'WARNING|STOP|FILE ERROR' || fail "$file was refused or had invalid points"
}

# Pixels of the background grey on the screen (0x202020 as the map's 16-bit tiles keep it).
grey_pixels() {
    screenshot "$work/screen.png"
    pngtopnm "$work/screen.png" | pnmtoplainpnm | awk '
        NR == 2 { next } NR == 3 { next } NR > 3 { for (i = 1; i <= NF; i++) { v[n % 3] = $i; n++
            if (n % 3 == 0 && v[0] == 33 && v[1] == 32 && v[2] == 33) grey++ } }
        END { print grey + 0 }'
}

# An earlier survey: a Velox data file with GGA positions every 2 m along
# the site's west edge, 40 m north from the site's corner at 45 N, 9 E.
write_earlier_survey() {
    awk 'function record(text) { printf "%-26.26s\n", text }
        BEGIN {
            record("VLXLX2  W108GPS0001010 11")
            record("HEARLIER    0.200     0")
            record("G  0.000  0.000 70011")
            for (i = 0; i <= 20; i++) {
                minutes = (2 * i / 111132.0) * 60
                s = sprintf("$GPGGA,101010.00,45%07.4f,N,00900.0015,E,4,10,0.9,100.0,M,47.0,M,,*5B", minutes)
                record("@" substr(s, 1, 25))
                for (at = 26; at <= length(s); at += 25) record("#" substr(s, at, 25))
                record(sprintf("!%06dp        %10d", i, 1000 + i))
            }
        }' >"$1"
}

start_virtual_session "$work" || fail "Xvfb did not start"
mkdir -p "$work/in"
write_earlier_survey "$work/in/EARLIER.RX2"
start_stand_in "$bin" --speed 2 --targets-ascii "$work/in/TARGETS.TXT" || fail "velox-sim registered no ports"
[ -s "$work/in/TARGETS.TXT" ] || fail "velox-sim wrote no target list"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1
open_new_file || fail "no data file was opened"
sleep 2
before=$(grey_pixels)

# The target list: labelled ASCII (two down from the data file), medium squares (three down from
# medium dots), geodetic coordinates (one up from UTM meters); columns 1, 2 and 3, comma.
load_background "$work/in/TARGETS.TXT" Down Down Tab Down Down Down Tab Up
with_targets=$(grey_pixels)
picture background-targets
[ "$with_targets" -gt $((before + 20)) ] || fail "the targets do not show ($before, then $with_targets grey pixels)"

# The earlier survey as a thick line (seven down from medium squares).
load_background "$work/in/EARLIER.RX2" Up Up Tab Down Down Down Down Down Down Down
with_line=$(grey_pixels)
picture background-line
[ "$with_line" -gt $((with_targets + 100)) ] || fail "the earlier survey does not show ($with_targets, then $with_line)"
[ "$(ls "$PROGRAMDATA/Halvik/Temp" | wc -l)" -eq 2 ] || fail "not two temporary files: $(ls "$PROGRAMDATA/Halvik/Temp")"

# A larger map: every tile drawn again, the background with it, smaller.
press m
sleep 1
xdotool key --delay 100 s
wait_for 5 dialog_open '^Map Size$' || fail "no Map Size dialog"
in_dialog '^Map Size$' ctrl+a
in_dialog '^Map Size$' type 80
in_dialog '^Map Size$' Return
sleep 3
rescaled=$(grey_pixels)
picture background-rescaled
[ "$rescaled" -gt "$with_targets" ] && [ "$rescaled" -lt "$with_line" ] ||
    fail "the background was not drawn again at the new size ($with_line, then $rescaled)"

# Remove the second file: the line goes, the targets stay.
menu_from_end 1 'Remove BackGround Files' || fail "Remove Background Files opened no dialog"
in_dialog 'Remove BackGround Files' Tab space Return
sleep 3
removed=$(grey_pixels)
picture background-removed
[ "$removed" -gt $((before + 10)) ] && [ "$removed" -lt "$rescaled" ] ||
    fail "the removal did not take the line away ($rescaled, then $removed)"
[ "$(ls "$PROGRAMDATA/Halvik/Temp" | wc -l)" -eq 1 ] || fail "the removed file's temporary file is left"

leave_logging_and_program
[ -z "$(ls -A "$PROGRAMDATA/Halvik/Temp" 2>/dev/null)" ] || fail "temporary files left: $(ls "$PROGRAMDATA/Halvik/Temp")"
echo "background files loaded, drawn, redrawn and removed ($before, $with_targets, $with_line, $rescaled, $removed)"
