#!/usr/bin/env bash
# The reliability campaigns: faults injected many times over, each checked
# against what the device stand-in sent, with the figures printed at the end.
#
#   tools/reliability/run.sh CAMPAIGN [SIZE] [--build DIR] [--keep DIR]
#
#   kills    [--runs N]       random SIGKILLs while logging, each    (3)
#                             killed file then continued
#   unplugs  [--unplugs N]    both ports unplugged and silenced      (3)
#   disk     [--episodes N]   a full and a failing disk              (1)
#   soak     [--minutes M]    a long survey: memory, descriptors,    (2)
#                             threads sampled every minute
#   fuzz     [--seconds S]    every libFuzzer target S seconds, its   (60)
#                             corpus grown and minimised
#   tsan     [--labels L]     the tests of the labels under           (unit)
#                             ThreadSanitizer
#   all                       each of the above at its default size
#
#   --build DIR   the build whose programs run (build/default); fuzz and
#                 tsan configure and build their own presets
#   --keep DIR    where the files of a failed run are kept (build/reliability)
#
# The defaults are the short runs that ./test runs; a campaign is the same
# command with a larger size, e.g. `run.sh kills --runs 1000` or
# `run.sh soak --minutes 480`. The whole-program campaigns need Xvfb and
# xdotool (tools/install-deps.sh); disk uses a tmpfs when it runs as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
here="$root/tools/reliability"

usage() { sed -n '2,/^set /p' "$0" | sed -n 's/^# \{0,1\}//p'; }
[ $# -ge 1 ] || { usage >&2; exit 2; }
campaign=$1
shift
case "$campaign" in -h|--help) usage; exit 0 ;; esac
size=""
build="$root/build/default"
keep="$root/build/reliability"
while [ $# -gt 0 ]; do
    case "$1" in
        --runs|--unplugs|--episodes|--minutes|--seconds|--labels) size=$2; shift ;;
        --build) build=$2; shift ;;
        --keep) keep=$2; shift ;;
        -h|--help) usage; exit 0 ;;
        *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
export bin="${VELOX_BIN:-$build/bin}" keep

case "$campaign" in
    kills|unplugs|disk|soak)
        [ -x "$bin/velox61lx2" ] || { echo "run.sh: no programs in $bin (build first)" >&2; exit 2; }
        exec bash "$here/$campaign.sh" $size ;;
    fuzz|tsan)
        exec bash "$here/$campaign.sh" ${size:+"$size"} ;;
    all)
        failed=()
        for c in kills unplugs disk soak fuzz tsan; do "$0" "$c" --build "$build" --keep "$keep" || failed+=("$c"); done
        [ ${#failed[@]} -eq 0 ] || { echo "run.sh: failed: ${failed[*]}" >&2; exit 1; } ;;
    *) echo "run.sh: unknown campaign $campaign" >&2; usage >&2; exit 2 ;;
esac
