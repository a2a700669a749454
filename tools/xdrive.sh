# Drives a Velox program on an X display by its keys, as an operator would.
# Sourced by the whole-program tests and the headless demo; expects
# $window (the program's window) to be set before press is used.

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 10))); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Keys go through the X server to the focused window, as a keyboard's would.
press() {
    timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --delay 100 "$@"
}

dialog_open() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

# Presses key $1 until the dialog titled $2 opens (the logging screen's
# buttons wait for the instrument's first data and the first GPS fix).
press_until_dialog() {
    for _ in $(seq 10); do
        press "$1"
        wait_for 3 dialog_open "$2" && return 0
    done
    return 1
}

# Types into the dialog titled $1: keys, or text with "type".
in_dialog() {
    local title=$1
    shift
    local id
    id=$(xdotool search --onlyvisible --name "$title" | head -n 1) || return 1
    timeout 10 xdotool windowfocus --sync "$id" 2>/dev/null || true
    if [ "$1" = type ]; then xdotool type --delay 80 "$2"; else xdotool key --delay 100 "$@"; fi
}

# Presses Return in the dialog titled $1 until it closes.
confirm_dialog() {
    for _ in $(seq 3); do
        in_dialog "$1" Return 2>/dev/null || true
        wait_for 4 bash -c "! xdotool search --onlyvisible --name '$1' >/dev/null 2>&1" && return 0
    done
    return 1
}

# Saves a picture of the whole virtual screen as PNG.
screenshot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null; }

# The screen as $1.png in VELOX_SCREENSHOT_DIR, when the tests are asked for pictures.
picture() {
    local shots="${VELOX_SCREENSHOT_DIR:-}"
    [ -z "$shots" ] || { mkdir -p "$shots" && screenshot "$shots/$1.png"; }
}

# Starts a virtual screen ($2, 1024x768 by default) on a display number the
# server picks itself (so that sessions started at the same time never
# collide), with the program data and home folders under $1 (the caller's
# pids array gets the server), and exports what the programs read.
start_virtual_session() {
    local work=$1 size=${2:-1024x768}
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    wait_for 10 test -s "$work/display" || return 1
    local number
    number=$(head -n 1 "$work/display")
    wait_for 10 test -e "/tmp/.X11-unix/X${number}" || return 1
    export DISPLAY=":$number" PROGRAMDATA="$work/data" HOME="$work/home" XDG_RUNTIME_DIR="$work"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    mkdir -p "$PROGRAMDATA" "$HOME"
}

# Starts velox-sim from folder $1 with the options after it, and waits for
# its ports. Its keys come from the pipe $sim_keys when set (see
# open_sim_keys), else it has none.
start_stand_in() {
    local bin=$1
    shift
    "$bin/velox-sim" --quiet "$@" <"${sim_keys:-/dev/null}" >"$work/sim.log" 2>&1 &
    pids+=($!)
    wait_for 10 test -e "$PROGRAMDATA/Halvik/Ports/COM6"
}

# Makes the pipe the stand-in reads its keys from (call before
# start_stand_in); sim_key then presses one, as on its terminal.
open_sim_keys() {
    sim_keys="$work/sim-keys"
    mkfifo "$sim_keys"
    exec 7<>"$sim_keys"
}
sim_key() { printf '%s' "$1" >&7; }

# Starts velox61lx2 from folder $1 and waits for its window; sets $program
# and $window.
start_velox61lx2() { start_velox_program "$1" velox61lx2; }

# Starts the program $2 of the family from folder $1 and waits for its
# window (titled with its product name); sets $program, $window and the
# extension of its data files.
start_velox_program() {
    local title
    title=$("$1/$2" --version | cut -d' ' -f1)
    case $2 in
        velox61mk2) data_extension=T61 ;;
        orv61mk2) data_extension=P61 ;;
        *) data_extension=RX2 ;;
    esac
    "$1/$2" >"$work/program.log" 2>&1 &
    program=$!
    pids+=($program)
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)
    [ -n "$window" ]
}

# The program's data file in the home folder, once there is one.
data_file() { ls "$HOME"/*."${data_extension:-RX2}" 2>/dev/null | head -n 1; }
have_data_file() { [ -n "$(data_file)" ]; }

# From the start screen: "&Logging" and "&File" accepting the proposed name,
# which leaves the program in Stand By. Says on stderr which step failed.
open_new_file() {
    press l                                  # Logging: handshake, readers, Monitoring
    press_until_dialog f 'Create Data File' || { echo "File never opened the save dialog" >&2; return 1; }
    sleep 1
    confirm_dialog 'Create Data File' || { echo "the save dialog did not close" >&2; return 1; }
    wait_for 10 have_data_file || { echo "no data file was created" >&2; return 1; }
    sleep 1
}

# In the logging screen, "&File" with the existing data file $1 (a base
# name in the data folder) chosen in the save dialog: the program then
# checks the file to continue it. Says on stderr which step failed.
choose_data_file() {
    press_until_dialog f 'Create Data File' || { echo "File never opened the save dialog" >&2; return 1; }
    sleep 1
    in_dialog 'Create Data File' ctrl+a
    in_dialog 'Create Data File' type "$1"
    confirm_dialog 'Create Data File' || { echo "the save dialog did not close" >&2; return 1; }
}

# The same, then "&Go".
log_to_new_file() {
    open_new_file || return 1
    press g                                  # Go
}

# The frame of a whole-program test, after `set -euo pipefail`: $bin (from
# VELOX_BIN), a fresh $work folder removed at the end with every process in
# $pids (after running $at_exit, when set), and fail, which says why and
# shows the end of the program's and the stand-in's logs and the lines of
# $work/dump.txt that match $dump_lines.
begin_whole_program_test() {
    bin="${VELOX_BIN:?VELOX_BIN must name the folder of the programs}"
    work=$(mktemp -d)
    pids=()
    trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true
          eval "${at_exit:-}"; rm -rf "$work"' EXIT
    fail() {
        echo "FAIL: $*" >&2
        for log in program sim; do
            [ -f "$work/$log.log" ] && sed "s/^/  $log: /" "$work/$log.log" | grep -v 'No audio device' | tail -20 >&2
        done
        [ -f "$work/dump.txt" ] && grep -- "${dump_lines:-.}" "$work/dump.txt" | tail -30 | sed 's/^/  dump: /' >&2
        exit 1
    }
}

# Ends every process of the session (the caller's $pids) and waits for them.
stop_session() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
}

# From Stand By: Exit answered Yes, then Exit on the start screen; waits for
# the program to end.
leave_logging_and_program() {
    press_until_dialog x 'Confirm Exit' || fail "no exit question"
    confirm_dialog 'Confirm Exit' || fail "Confirm Exit not answered"
    sleep 1
    press Left Return
    wait_for 20 bash -c "! kill -0 $program 2>/dev/null" || fail "the program did not end"
}

# Gives the data folder (the home folder) a small file system of its own,
# $1 (4m, 16m …): a tmpfs where one can be mounted (as root), else a
# file-size limit set on the running program stands in for the full disk
# (VELOX_FULL_DISK=limit chooses it). Sets $how (tmpfs or limit); the
# caller's at_exit runs unmount_data_folder.
mounted=""
small_data_folder() {
    how=${VELOX_FULL_DISK:-tmpfs}
    if [ "$how" = tmpfs ] && mount -t tmpfs -o "size=$1" velox-small-disk "$HOME" 2>/dev/null; then
        mounted=$HOME
    else
        how=limit
    fi
}
unmount_data_folder() {
    [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
}
# The data folder runs full (for the running $program), and is freed again.
fill_disk() {
    if [ "$how" = tmpfs ]; then
        cat /dev/zero >"$HOME/filler" 2>/dev/null || true
    else
        # The soft limit only: lowering the hard one could not be undone.
        prlimit --pid "$program" --fsize="$(($(stat -c %s "$(data_file)") + 100)):"
    fi
}
free_disk() {
    if [ "$how" = tmpfs ]; then rm -f "$HOME/filler"; else prlimit --pid "$program" --fsize=unlimited:; fi
}

# The value of field $1 (offset, previousOffset, factor …) in each line of
# velox-dump output on standard input.
dump_field() { sed "s/.*  $1=\([^ ]*\).*/\1/"; }

