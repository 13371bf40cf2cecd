#!/usr/bin/env bash
# `-i` of a 100 MiB form file with a second hard link (written in place: old content kept aside,
# each piece checked before it is written) beside the same file without one (a new file
# exchanged with it), on disk (the temporary folder) and on tmpfs (/dev/shm). Given several
# build folders (say this commit's and an older one's), each build's tool is timed in the same
# run, turn by turn. Each run converts the file back and forth (decode, then encode), so that
# every run has the same work; the figure is the median of RUNS runs of one conversion.
#
#   bash bench/cli-in-place.sh [BUILD_DIR...]        (RUNS=7 by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
runs="${RUNS:-7}"
export LC_ALL=C.UTF-8

clis=()
for build in "${builds[@]}"; do
    cmake --build "$build" --target corvalen-cli >/dev/null
    clis+=("$build/src/cli/corvalen-cli")
done
folders=("$(mktemp -d)")
[ -d /dev/shm ] && folders+=("$(mktemp -d -p /dev/shm)")
trap 'rm -rf "${folders[@]}"' EXIT

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
seconds() { local start end; start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N); echo $(((end - start) / 1000000)); }

for folder in "${folders[@]}"; do
    form="$folder/form.dfm"
    line=$'  Caption = #20013#25991\'abc\'#13#10\'def\'\r'
    (yes "$line" || true) | head -c $((100 << 20)) | sed '$d' >"$form"
    echo "== $(df -T "$folder" | awk 'NR == 2 { print $2 }') ($folder), $(stat -c %s "$form") bytes"
    for linked in no yes; do
        rm -f "$folder/link.dfm"
        [ $linked = yes ] && ln "$form" "$folder/link.dfm"
        for i in "${!clis[@]}"; do
            times=()
            for _ in $(seq "$runs"); do
                times+=("$(seconds "${clis[$i]}" decode -i "$form")")
                "${clis[$i]}" encode -i "$form"
            done
            printf '%-9s %-40s decode -i: %5s ms\n' "link=$linked" "${builds[$i]}" \
                "$(printf '%s\n' "${times[@]}" | median)"
        done
    done
done
