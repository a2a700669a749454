#!/usr/bin/env bash
# Surveys with an EM61-MK2 as an operator logs them, one per way the
# instrument delivers its readings: velox-sim plays the EM61-MK2 and the GPS
# receiver, velox61mk2 on a virtual screen is driven by its keys (Logging,
# File, Go, a stretch of logging, pause, Exit) and the data file is read
# back with velox-dump.
#   auto-stream  "OV": the instrument streams; one frame in the reading's share is a reading
#   auto-polled  "OK": timer 1 polls "A" at the reading period; nulling in Stand By first
#   wheel        "H","W" at Go: a reading per wheel step, letters J
#   manual       the marker pressed three times on the instrument: three
#                readings, each after the GPS position held for it
# The landscape and portrait pictures of the logging screen go to
# VELOX_SCREENSHOT_DIR.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
dump_lines='reading\|event\|null offset\|GPS trailer'
# Objects under the first line where it is logged, strong enough to colour channel 1.
targets="0.2,18,0.2,1500,0.5;-0.3,24,0.3,900,0.5;0.4,30,0.2,2400,0.4"
# Lines of the EM61-MK2's settings file (after the version line).
surveyModeLine=45
colourMapViewLine=13

# A fresh screen of size $1 and settings with the survey mode $2, colouring channel 1.
new_session() {
    stop_session
    rm -rf "$work/data" "$work/home" "$work/sim-keys"
    start_virtual_session "$work" "$1" || fail "Xvfb did not start"
    "$bin/velox61mk2" --screenshot "$work/start.png" >"$work/program.log" 2>&1 || fail "the program did not start"
    local ini="$PROGRAMDATA/Halvik/Velox61MK2/Velox61MK2.INI"
    [ -f "$ini" ] || fail "no settings file"
    sed -i -e "${surveyModeLine}s/.*/$2\r/" -e "${colourMapViewLine}s/.*/1\r/" "$ini"
}

# From Logging to a paused survey: the options of the stand-in, then what
# runs between Go and the pause.
survey() {
    local during=$1
    shift
    open_sim_keys
    start_stand_in "$bin" --instrument em61-mk2 --speed 2 --seed 5 --targets "$targets" "$@" ||
        fail "velox-sim registered no ports"
    start_velox_program "$bin" velox61mk2 || fail "no program window"
    sleep 1
    open_new_file || fail "no data file"
    "$during"
    press space                          # pause
    sleep 1
}

# Logs for ten seconds; the logging screen is pictured as $shot, when set.
log_a_while() {
    press g
    sleep 10
    [ -z "${shot:-}" ] || picture "$shot"
}

# Nulled with the coils in the air, where only the instrument's own offsets remain.
null_then_log() {
    sim_key l
    press_until_dialog u 'NULLING' || fail "no nulling question in Stand By"
    confirm_dialog 'NULLING' || fail "the nulling question did not close"   # Yes
    # 51 frames at 10 polls a second (Monitoring): about five seconds.
    sleep 7
    sim_key l
    log_a_while
}

# Three presses of the instrument's marker, each held half a simulated second.
press_marker_three_times() {
    press g
    sleep 2
    for _ in 1 2 3; do
        sim_key m
        sleep 2
    done
}

finish() {
    leave_logging_and_program
    stop_session
    "$bin/velox-dump" "$(data_file)" >"$work/dump.txt" || fail "velox-dump found damaged records"
    grep -q '^index=0  type="VLXMK2  W"' "$work/dump.txt" || fail "no EM61-MK2 header"
    [ "$(count 'text="\$STARTED"')" -eq 1 ] || fail "expected one \$STARTED"
    [ "$(count 'text="PAUSED"')" -eq 1 ] || fail "expected one PAUSED"
    [ "$(count 'kind="GPS trailer".*status="p"')" -ge 3 ] || fail "too few GPS positions"
}
count() { grep -c -- "$1" "$work/dump.txt" || true; }
readings() { count 'kind="reading"'; }
# Every reading record holds the text $1.
every_reading_has() { awk -v want="$1" '/kind="reading"/ && !index($0, want) { bad = 1 } END { exit bad }' "$work/dump.txt"; }

# --- streaming ("OV"), landscape: the swath on the map
new_session 1024x768 0
shot=mk2-landscape survey log_a_while --answer OV
finish
n=$(readings)
[ "$n" -ge 40 ] || fail "streaming: only $n readings"
every_reading_has 'letter="T"' || fail "streaming: readings of another mode"
# 3000 counts reported 1.047 times too high.
[ "$(count 'kind="reading".*currentWord=314[0-2]')" -ge 40 ] || fail "streaming: the \"OV\" current word is not kept"
[ "$(count 'kind="swath edge"')" -ge 16 ] || fail "streaming: the map drew no swath"
echo "streaming: $n readings"

# --- polled ("OK"), portrait; nulling first
new_session 800x1280 0
shot=mk2-portrait survey null_then_log --answer OK --offset 40,20,10,5
finish
n=$(readings)
# Five polls a second for ten seconds.
[ "$n" -ge 25 ] && [ "$n" -le 70 ] || fail "polled: $n readings"
offsets=$(grep 'kind="null offset".*previousOffset' "$work/dump.txt" | sed -n '5,8p')
[ "$(echo "$offsets" | grep -c 'previousOffset=0$')" -eq 4 ] || fail "polled: no nulling recorded: $offsets"
nulled=$(echo "$offsets" | dump_field offset | tr '\n' ' ')
# The instrument's offsets, 40, 20, 10 and 5 mV, within the receiver's noise.
awk -v n="$nulled" 'BEGIN { split(n, o, " "); split("40 20 10 5", want, " ")
    for (k = 1; k <= 4; k++) if (o[k] - want[k] > 0.5 || want[k] - o[k] > 0.5) exit 1 }' ||
    fail "polled: nulled to $nulled, not the instrument's offsets"
echo "polled: $n readings, nulled to $nulled mV"

# --- wheel
new_session 1024x768 1
survey log_a_while --answer OK --wheel-step 0.25
finish
n=$(readings)
# 2 m/s (twice as fast) for about ten seconds, a reading every 0.25 m.
[ "$n" -ge 40 ] || fail "wheel: only $n readings"
every_reading_has 'letter="J"' || fail "wheel: a reading that is no wheel frame"
echo "wheel: $n readings"

# --- manual
new_session 1024x768 2
survey press_marker_three_times --answer OK
finish
n=$(readings)
[ "$n" -eq 3 ] || fail "manual: $n readings for three marker presses"
every_reading_has 'letter="M"' || fail "manual: a reading without the marker"
# Every reading comes right after the GPS group of its held position.
awk '/kind="GPS trailer"/ { gps = 1; next } /kind="reading"/ { if (!gps) bad = 1; gps = 0; next } { gps = 0 }
     END { exit bad }' "$work/dump.txt" || fail "manual: a reading without its position just before it"
echo "manual: $n readings, each after its position"
