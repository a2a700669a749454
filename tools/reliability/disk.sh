#!/usr/bin/env bash
# Full and failing disks: in one survey the data folder (a small file system
# of its own) runs full and is freed again, and the disk fails under the
# program: writes of the data file fail with EIO, or are cut short and then
# fail, or its flush to the disk fails (at a pause). Each episode must bring
# up the "Data File" message, and writing must resume once the disk works
# again; the file must hold whole records, each what the stand-in sent, with
# nothing missing outside the episodes.
#   disk.sh [EPISODES]   (1: EPISODES times a full disk, each followed by a failing one)
#
# The data folder is a tmpfs where one can be mounted (as root); elsewhere a
# file-size limit set on the running program stands in for the full disk
# (VELOX_FULL_DISK=limit chooses it). The failing disk is the LD_PRELOAD
# library libvelox-failing-disk.so of the build.
set -euo pipefail
episodes=${1:-1}
source "$(dirname "$0")/common.sh"

shim="$bin/../lib/libvelox-failing-disk.so"
[ -f "$shim" ] || fail "no $shim (build first)"
switch="$work/failing-disk"
mkdir -p "$switch"
program_env=(LD_PRELOAD="$shim" VELOX_FAILING_DISK="$switch")
# A sanitizer runtime wants to be loaded first; the library carries none.
# (grep reads all of ldd's output: under pipefail an early exit of grep -q
# could fail the pipeline when ldd is cut off, and the program would abort.)
ldd "$bin/velox61lx2" | grep libasan >/dev/null &&
    program_env+=(ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0")

at_exit=unmount_data_folder
small_data_folder 16m
# The program must live through every episode: its end is a failure with its log kept.
records() {
    kill -0 "$program" 2>/dev/null || fail "the program ended during the survey (see program.log)"
    local size
    size=$(stat -c %s "$(data_file)" 2>/dev/null) || size=0
    echo $((size / 27))
}
more_records_than() { [ "$(records)" -gt "$1" ]; }
message_up() { dialog_open '^Data File$'; }

failing_kinds=(write write-short fsync)
windows=()
declare -A by_kind=()

# One episode of kind $1: the disk fails, the message comes up, the disk
# works again after a while, writing resumes and the message is answered.
episode() {
    local kind=$1 from to before
    from=$(now_tick)
    case "$kind" in
        full) fill_disk ;;
        fsync) touch "$switch/fsync"; press space ;;  # the pause flushes the file
        *) touch "$switch/$kind" ;;
    esac
    wait_for 15 message_up || { kill -0 "$program" 2>/dev/null || fail "the program ended in a $kind episode (see program.log)"
                                fail "no \"Data File\" message for a $kind episode"; }
    sleep_ms_between 500 3000
    case "$kind" in
        full) free_disk ;;
        *) rm -f "$switch/$kind" ;;
    esac
    to=$(now_tick)
    windows+=("$((from - 500))-$((to + 2000))")
    confirm_dialog '^Data File$' || fail "the \"Data File\" message could not be answered"
    [ "$kind" = fsync ] && { sleep 0.5; press g; }
    before=$(records)
    wait_for 15 more_records_than "$before" || fail "writing did not resume after a $kind episode"
    by_kind[$kind]=$(( ${by_kind[$kind]:-0} + 1 ))
    sleep_ms_between 1000 3000
}

start_run "$runs_dir/disk" --rate 10 --seed "$RANDOM"
sleep 1
log_to_new_file || fail "logging did not start"
wait_for 30 more_records_than 60 || fail "logging wrote too little"
for n in $(seq "$episodes"); do
    episode full
    episode "${failing_kinds[$(( (n - 1) % ${#failing_kinds[@]} ))]}"
done
sleep 2
end_survey
check_data_file "$file" "${windows[@]}" || fail "$problems"
failures=$(wc -l <"$switch/failures" 2>/dev/null || echo 0)
say "=== disk ($how): runs=1 disk_full=${by_kind[full]:-0} eio_write=${by_kind[write]:-0}" \
    "eio_write_cut_short=${by_kind[write-short]:-0} eio_fsync=${by_kind[fsync]:-0} failed_calls=$failures" \
    "records=$(figure records) readings=$(figure readings) sentences=$(figure sentences)" \
    "lost_while_failing=$(figure excused) lost=$(figure lost) corrupt=$(figure corrupt)"
