#!/usr/bin/env bash
# Measures what logging costs a field laptop: runs velox-sim and velox61lx2
# on a virtual screen at real time, starts logging by the program's keys, and
# reports the program's CPU use while logging, its resident memory, and the
# delay from a frame's arrival to its reading record in the file.
#   tools/measure-logging.sh [options] [SECONDS] [BUILD]   (60, build/default)
# Options:
#   --gps-rate HZ   GPS sentences a second (1 by default)
#   --gps-only      the instrument disabled: the GPS path alone
#   --screen WxH    the virtual screen (1024x768 by default)
# CPU is the program's processor time (user and system) over the wall time
# of the measurement, so other work on the machine changes it little.
set -euo pipefail
cd "$(dirname "$0")/.."
gps_rate=1
gps_only=0
screen=1024x768
positional=()
while [ $# -gt 0 ]; do
    case $1 in
    --gps-rate) gps_rate=$2; shift 2 ;;
    --gps-only) gps_only=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    *) positional+=("$1"); shift ;;
    esac
done
seconds=${positional[0]:-60}
bin=${positional[1]:-build/default}/bin
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source tools/xdrive.sh
# With the instrument disabled the data file is a GPS-only ".GXY" file.
data_file() { ls "$HOME"/*.RX2 "$HOME"/*.GXY 2>/dev/null | head -n 1; }

start_virtual_session "$work" "$screen"
sim_options=(--rate "$gps_rate")
if [ "$gps_only" = 1 ]; then
    # The settings file's fifth line is `instrumentEnabled`: a first start
    # writes the file, which is then changed before the measured start.
    sim_options+=(--no-instrument)
    start_velox61lx2 "$bin"
    settings="$PROGRAMDATA/Halvik/Velox61LX2/Velox61LX2.INI"
    wait_for 10 test -s "$settings"
    kill "$program"
    wait "$program" 2>/dev/null || true
    sed -i '5s/.*/0\r/' "$settings"
fi
start_stand_in "$bin" "${sim_options[@]}"
start_velox61lx2 "$bin"

log_to_new_file
sleep 5

cpu_ticks() { awk '{print $14 + $15}' "/proc/$program/stat"; }
user_ticks() { awk '{print $14}' "/proc/$program/stat"; }
start_ticks=$(cpu_ticks)
start_user=$(user_ticks)
start=$(date +%s.%N)
if [ "$gps_only" = 1 ]; then
    sleep "$seconds"
else
    "$bin/velox-record-latency" "$(data_file)" "$seconds"
fi
end_ticks=$(cpu_ticks)
end_user=$(user_ticks)
end=$(date +%s.%N)
awk -v t="$((end_ticks - start_ticks))" -v u="$((end_user - start_user))" -v hz="$(getconf CLK_TCK)" \
    -v s="$start" -v e="$end" \
    'BEGIN { printf "CPU while logging: %.2f %% of one core over %.0f s (user %.2f %%, system %.2f %%)\n",
             100 * t / hz / (e - s), e - s, 100 * u / hz / (e - s), 100 * (t - u) / hz / (e - s) }'
awk '/VmRSS|VmHWM/ { printf "%s %s %s\n", $1, $2, $3 }' "/proc/$program/status"
records=$(( $(stat -c %s "$(data_file)") / 27 ))
echo "data file: $records records"
