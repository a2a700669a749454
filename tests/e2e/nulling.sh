#!/usr/bin/env bash
# Nulling as an operator does it before a survey: velox-sim plays an EM61-LX2
# whose four channels carry offsets of their own, and logs every frame it
# sends. On velox61lx2: Logging, "N&ull" (the U key) in Monitoring, then File.
# The header of the new file must carry the nulled offsets: the mean of 100
# consecutive frames the stand-in sent, as the program normalises them, to
# the two decimals of the record. The line start records them beside the
# previous ones (zero), and the settings file keeps them.
set -euo pipefail

source "$(dirname "$0")/../../tools/xdrive.sh"
begin_whole_program_test
dump_lines='null offset'

start_virtual_session "$work" || fail "Xvfb did not start"
start_stand_in "$bin" --speed 2 --targets "" --offset 40,-12,25,9 --noise 2 --frame-log "$work/frames.txt" ||
    fail "velox-sim registered no ports"
start_velox61lx2 "$bin" || fail "no program window"
sleep 1

press l                                                    # Logging
# The commands work once the instrument is normalised and the first fix is in.
press_until_dialog f 'Create Data File' || fail "File never opened the save dialog"
sleep 1
in_dialog 'Create Data File' Escape
wait_for 5 bash -c "! xdotool search --onlyvisible --name 'Create Data File' >/dev/null 2>&1" ||
    fail "the save dialog did not close"
sleep 1
press u                                                    # nulling, no question in Monitoring
# File waits for the end of the nulling.
press_until_dialog f 'Create Data File' || fail "File did not work again after the nulling"
sleep 1
confirm_dialog 'Create Data File' || fail "the save dialog did not close"
wait_for 10 have_data_file || fail "no data file was created"
sleep 2
leave_logging_and_program

"$bin/velox-dump" "$(data_file)" >"$work/dump.txt" || fail "velox-dump found damaged records"
offsets() { grep 'kind="null offset"' "$work/dump.txt" | sed -n "$1" | dump_field offset; }
header=$(offsets '1,4p' | tr '\n' ' ')
line_start=$(grep 'kind="null offset"' "$work/dump.txt" | sed -n '5,8p')
[ -n "$header" ] || fail "no null offsets in the header"

# The header's offsets against every run of 100 frames the stand-in sent,
# each frame normalised by the mean of the last three transmitter currents.
windows=$(awk -v header="$header" '
    BEGIN { n = split(header, want, " ") }
    {
        f++
        c[f] = $7
        if (f < 3) next
        mean = (c[f] + c[f - 1] + c[f - 2]) / 3
        factor = ($7 > 2212 ? 3171.2 : 1585.6) / mean
        for (k = 1; k <= 4; k++) v[f, k] = $(k + 2) * factor
    }
    END {
        found = 0
        for (s = 3; s + 99 <= f; s++) {
            ok = 1
            for (k = 1; k <= 4 && ok; k++) {
                sum = 0
                for (i = s; i < s + 100; i++) sum += v[i, k]
                d = sum / 100 - want[k]
                if (d > 0.0051 || d < -0.0051) ok = 0
            }
            found += ok
        }
        print found
    }' "$work/frames.txt")
[ "$windows" -ge 1 ] || fail "the header offsets $header are the mean of no 100 frames the stand-in sent"

# Over the soil the early channels hold the offset and about 30 mV of soil.
awk -v h="$header" 'BEGIN { split(h, o, " "); exit !(o[1] > 55 && o[1] < 85 && o[3] > 40 && o[3] < 70) }' ||
    fail "the nulled offsets $header are not the instrument's"
[ "$(echo "$line_start" | grep -c 'previousOffset=0$')" -eq 4 ] ||
    fail "the line start does not give the previous offsets (zero): $line_start"
for value in $header; do
    echo "$line_start" | grep -q "offset=$value " || fail "the line start lacks the new offset $value"
done

# The settings file keeps the offsets for the next survey.
settings="$PROGRAMDATA/Halvik/Velox61LX2/Velox61LX2.INI"
kept=$(tr -d '\r' <"$settings" | awk '{ printf "%.2f\n", $1 }' | tr '\n' ' ')
recorded=$(printf '%.2f ' $header)
case " $kept" in
    *" $recorded"*) ;;
    *) fail "the settings file does not keep the offsets $header" ;;
esac
echo "nulled offsets $header: the mean of $windows window(s) of 100 frames"
