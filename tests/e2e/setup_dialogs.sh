#!/usr/bin/env bash
# The setup dialogs and the GPS monitor as an operator uses them: velox61lx2
# on a virtual screen with velox-sim as instrument and GPS receiver (the
# receiver writes down the commands it hears and answers them). The monitor
# lists the receiver's lines, sends a command that the receiver hears, adds
# lines while the receiver is switched off ("NO DATA") and Exit returns to
# the start screen. Each setup dialog is opened by its access letter, a
# value changed by keys and OK pressed: the settings file holds it and the
# summary is drawn anew; a silly value is refused. The GPS warning mask is
# set from the logging screen, and the geometry dialog on velox31.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test

start_virtual_session "$work" || fail "Xvfb did not start"
heard="$work/heard.txt"
# The receiver falls silent from 20 s to 80 s of the stand-in's clock.
start_stand_in "$bin" --gps-record "$heard" --gps-reply '$PASHR,ACK*3D' --fault gps-off@20+60 ||
    fail "velox-sim registered no ports"
started=$SECONDS
start_velox61lx2 "$bin" || fail "no program window"
sleep 1

settings="$PROGRAMDATA/Halvik/Velox61LX2/Velox61LX2.INI"
value() { sed -n "$(($1 + 1))p" "$settings" | tr -d '\r'; }  # value line $1 after the tag
# A fingerprint of a part of the screen: LEFT TOP WIDTH HEIGHT.
area() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$1" -top "$2" -width "$3" -height "$4" | md5sum; }
summary() { area 20 30 780 200; }     # the settings summary of a 1024x730 start screen
received_lines() { area 10 10 990 580; }  # the monitor's list
shots="${VELOX_SCREENSHOT_DIR:-}"
shot() { [ -n "$shots" ] && sleep 1 && mkdir -p "$shots" && screenshot "$shots/e2e-$1.png" || true; }
dialog_closed() { ! dialog_open "$1"; }
until_elapsed() { while [ $((SECONDS - started)) -lt "$1" ]; do sleep 0.2; done; }

# --- the GPS monitor
press o
sleep 3
first=$(received_lines)
sleep 3
[ "$(received_lines)" != "$first" ] || fail "no lines arrived in the GPS monitor"
press s
wait_for 5 dialog_open 'Send Message to GPS Receiver' || fail "Send opened no dialog"
shot send-dialog
in_dialog 'Send Message to GPS Receiver' Return
wait_for 5 grep -qx '$PASHS,NME,SAT,A,ON' "$heard" || fail "the receiver did not hear the command"
[ "$(grep -c . "$heard")" -eq 1 ] || fail "the receiver heard more than the command: $(cat "$heard")"
until_elapsed 23                      # the receiver has fallen silent
silent=$(received_lines)
until_elapsed 33                      # seven seconds of silence and more
[ "$(received_lines)" != "$silent" ] || fail "nothing was added while the receiver was silent (NO DATA)"
shot gps-monitor
press x
sleep 1

# --- Survey Setup: 4 readings per second, by keys
before=$(summary)
press s
wait_for 5 dialog_open '^Survey Setup$' || fail "S opened no Survey Setup"
in_dialog '^Survey Setup$' ctrl+a 4 Return
wait_for 5 dialog_closed '^Survey Setup$' || fail "Survey Setup did not close"
[ "$(value 50)" = 0.250000 ] || fail "the reading period reads '$(value 50)'"
sleep 1
[ "$(summary)" != "$before" ] || fail "the summary was not drawn anew"

# A rate of 0 is refused: the message comes over the dialog, which stays open.
press s
wait_for 5 dialog_open '^Survey Setup$' || fail "S opened no Survey Setup"
in_dialog '^Survey Setup$' ctrl+a 0 Return
wait_for 5 bash -c "[ \$(xdotool search --onlyvisible --name '^Survey Setup$' | wc -l) -eq 2 ]" ||
    fail "no message for a rate of 0"
sleep 1
xdotool key --delay 100 Return        # to the message, which has the keyboard
sleep 1
dialog_open '^Survey Setup$' || fail "the refused dialog closed"
in_dialog '^Survey Setup$' Escape
wait_for 5 dialog_closed '^Survey Setup$' || fail "Escape did not close Survey Setup"
[ "$(value 50)" = 0.250000 ] || fail "a refused rate reached the settings file"

# --- the GPS warning mask from the logging screen's menu
press l
press_until_dialog w 'GPS Warning Mask' || fail "W on the logging screen opened no GPS Warning Mask"
in_dialog 'GPS Warning Mask' Tab Tab ctrl+a 3 period 5 Return
wait_for 5 dialog_closed 'GPS Warning Mask' || fail "the GPS Warning Mask did not close"
[ "$(value 69)" = 3.500000 ] || fail "the dilution limit reads '$(value 69)'"
press x
sleep 2

# --- System Setup: one sensor
before=$(summary)
press t
wait_for 5 dialog_open '^System Setup$' || fail "T opened no System Setup"
shot system-setup
in_dialog '^System Setup$' Tab Tab Up Return
wait_for 5 dialog_closed '^System Setup$' || fail "System Setup did not close"
[ "$(value 3)" = 0 ] || fail "the number of sensors reads '$(value 3)'"
sleep 1
[ "$(summary)" != "$before" ] || fail "the summary was not drawn anew"

# --- GPS Port Setup: GGA/GSA
before=$(summary)
press g
wait_for 5 dialog_open '^GPS Port Setup$' || fail "G opened no GPS Port Setup"
in_dialog '^GPS Port Setup$' Tab Up Return
wait_for 5 dialog_closed '^GPS Port Setup$' || fail "GPS Port Setup did not close"
[ "$(value 35)" = 0 ] || fail "the NMEA data reads '$(value 35)'"
sleep 1
[ "$(summary)" != "$before" ] || fail "the summary was not drawn anew"
shot start-screen-after-setup
press x
wait_for 10 bash -c "! kill -0 $program 2>/dev/null" || fail "velox61lx2 did not end"

# --- Geometry Setup on velox31: centimeters, an X offset of 50
"$bin/velox31" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velox31$' | head -n 1) || fail "no velox31 window"
sleep 1
press e
wait_for 5 dialog_open '^Geometry Setup$' || fail "E opened no Geometry Setup"
shot geometry-setup
in_dialog '^Geometry Setup$' Down Tab ctrl+a 5 0 Return
wait_for 5 dialog_closed '^Geometry Setup$' || fail "Geometry Setup did not close"
em31="$PROGRAMDATA/Halvik/Velox31MK2/Velox31MK2.INI"
units=$(sed -n 44p "$em31" | tr -d '\r')
offset=$(sed -n 45p "$em31" | tr -d '\r')
[ "$units" = 1 ] && [ "$offset" = 0.500000 ] || fail "velox31 stored units '$units' and X offset '$offset'"
press x
wait_for 10 bash -c "! kill -0 $program 2>/dev/null" || fail "velox31 did not end"
echo "e2e_setup_dialogs: the monitor, the setup dialogs and the warning mask work by keys"
