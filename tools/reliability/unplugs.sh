#!/usr/bin/env bash
# Unplugs and silences: in one survey the instrument port and the GPS port
# vanish and come back (velox-sim removes the port-map entry and closes its
# terminal, then registers a new one) or fall silent (the device switched
# off), one after the other and sometimes both ports at once, at random
# moments and for random times. The program must not crash or hang, record
# a connection break for each outage it can notice, resume its readings and
# positions after each, and write nothing corrupt; nothing may be missing
# outside the outages and the time the program needs to notice them. Between
# the outages, pause storms (see common.sh) hold the program still with the
# pause key queued behind what the devices send, then Go; nothing read before
# each pause may be missing from the stretch it ends.
#   unplugs.sh [UNPLUGS]   (3: an unplug of each port, one of both and a silence of each)
set -euo pipefail
wanted=${1:-3}
source "$(dirname "$0")/common.sh"

# The first outages cover every kind; then they are drawn at random.
first_kinds=(em-unplug gps-off em-off both gps-unplug)
kinds=(em-unplug gps-unplug em-off gps-off both)
FIRST_AT=24       # seconds of the stand-in's time: logging runs by then
NOTICE_MS=1000    # an outage may begin to cost records this much before it
RECOVERY_MS=8000  # and may go on costing records this long after it
STORM_MS=4000     # a pause storm, Go included, takes at most this long
STORM_CLEAR_MS=6000  # storms keep this far from an outage's end: its break is written while logging

# The schedule: "kind start duration" lines, in tenths of a second.
schedule=()
unplugs=0
silences=0
at=$((FIRST_AT * 10))
while [ "$unplugs" -lt "$wanted" ]; do
    n=${#schedule[@]}
    if [ "$n" -lt ${#first_kinds[@]} ]; then kind=${first_kinds[$n]}; else kind=${kinds[$((RANDOM % ${#kinds[@]}))]}; fi
    duration=$(random_between 5 50)
    [ "$n" -eq 1 ] && duration=40  # the first GPS silence is long enough to be noticed
    schedule+=("$kind $at $duration")
    case "$kind" in
        both) unplugs=$((unplugs + 2)) ;;
        *-unplug) unplugs=$((unplugs + 1)) ;;
        *) silences=$((silences + 1)) ;;
    esac
    at=$((at + duration + $(random_between 60 100)))
done
survey_end=$((at / 10 + 2))

faults=()
tenths() { awk -v t="$1" 'BEGIN { printf "%.1f", t / 10 }'; }
for line in "${schedule[@]}"; do
    read -r kind start duration <<<"$line"
    case "$kind" in
        both) faults+=(--fault "em-unplug@$(tenths "$start")+$(tenths "$duration")"
                       --fault "gps-unplug@$(tenths "$start")+$(tenths "$duration")") ;;
        *) faults+=(--fault "$kind@$(tenths "$start")+$(tenths "$duration")") ;;
    esac
done

tick0=$(now_tick)
start_run "$runs_dir/unplugs" --rate 10 --seed "$RANDOM" "${faults[@]}"
sleep 1
log_to_new_file || fail "logging did not start"
started=$(now_tick)
[ $((started - tick0)) -lt $((FIRST_AT * 1000 - 2000)) ] || fail "logging started too late for the first outage"
say "unplugs: ${#schedule[@]} outages ($unplugs unplugs, $silences silences) over $survey_end s"

# True when a storm that begins now ends before the next outage may cost
# records and starts late enough after the last one.
storm_fits() {
    local at=$(( $(now_tick) - tick0 )) line kind start duration
    [ $((at + STORM_MS)) -lt $((survey_end * 1000)) ] || return 1
    for line in "${schedule[@]}"; do
        read -r kind start duration <<<"$line"
        [ $((at + STORM_MS)) -lt $((start * 100 - NOTICE_MS - 1000)) ] ||
            [ "$at" -gt $(( (start + duration) * 100 + STORM_CLEAR_MS )) ] || return 1
    done
}

storms=0
while [ $(( $(now_tick) - tick0 )) -lt $((survey_end * 1000)) ]; do
    kill -0 "$program" 2>/dev/null || fail "the program ended during the survey"
    if storm_fits && { [ "$storms" -eq 0 ] || [ $((RANDOM % 2)) -eq 0 ]; }; then
        why=""
        pause_storm || fail "$why"
        storms=$((storms + 1))
        sleep_ms_between 500 1500
    else
        sleep 1
    fi
done

# Not hung: it pauses, asks before leaving and ends normally.
end_survey
windows=()
for line in "${schedule[@]}"; do
    read -r kind start duration <<<"$line"
    windows+=("$((tick0 + start * 100 - NOTICE_MS))-$((tick0 + (start + duration) * 100 + RECOVERY_MS))")
done
check_data_file "$file" "${windows[@]}" || fail "$problems"

# The ticks of readings, GPS groups and break events, one "tick what" a line.
"$bin/velox-dump" "$file" | awk '
    / kind="reading"/ { what = "reading" }
    / kind="GPS trailer"/ { what = "gps" }
    / text="[0-9]CONN BRK [0-9]"/ { what = "em-break" }
    / text="GPS CONN BR"/ { what = "gps-break" }
    / text="PAUSED"/ { what = "paused" }
    what != "" { match($0, / tick=[0-9]+/); print substr($0, RSTART + 6, RLENGTH - 6), what; what = "" }
' >"$run/timeline"
# True when something of kind $1 happened between ticks $2 and $3.
happened() { awk -v what="$1" -v from="$2" -v to="$3" '$2 == what && $1 >= from && $1 <= to { found = 1 } END { exit !found }' "$run/timeline"; }

problems=""
breaks_expected=0
for i in "${!schedule[@]}"; do
    read -r kind start duration <<<"${schedule[$i]}"
    from=$((tick0 + start * 100))
    to=$((tick0 + (start + duration) * 100))
    next=$((tick0 + survey_end * 1000))
    [ $((i + 1)) -lt ${#schedule[@]} ] && next=$((tick0 + $(cut -d' ' -f2 <<<"${schedule[$((i + 1))]}") * 100))
    what="$kind at $(tenths "$start") s for $(tenths "$duration") s"
    case "$kind" in em-*|both)
        happened em-break "$from" $((to + 3000)) || problems+="no instrument break recorded for $what; "
        happened reading "$to" "$next" || problems+="readings did not resume after $what; "
        breaks_expected=$((breaks_expected + 1)) ;;
    esac
    case "$kind" in gps-*|both)
        # A silence shorter than the GPS reader's 3 s goes unnoticed; an unplug never does.
        if [ "$kind" != gps-off ] || [ "$duration" -ge 35 ]; then
            happened gps-break "$from" $((to + 5000)) || problems+="no GPS break recorded for $what; "
            breaks_expected=$((breaks_expected + 1))
        fi
        happened gps "$to" "$next" || problems+="positions did not resume after $what; " ;;
    esac
done
happened paused $((tick0 + survey_end * 1000)) 4294967295 || problems+="no pause recorded at the end; "
[ -z "$problems" ] || fail "$problems"

say "=== unplugs: runs=1 unplugs=$unplugs silences=$silences outages=${#schedule[@]} storms=$storms" \
    "breaks_recorded=$(( $(figure breaks) + $(figure gps_breaks) )) outages_noticed=$breaks_expected" \
    "records=$(figure records) readings=$(figure readings) sentences=$(figure sentences)" \
    "excused=$(figure excused) lost=$(figure lost) corrupt=$(figure corrupt) messages_on_screen=${#messages[@]}"
