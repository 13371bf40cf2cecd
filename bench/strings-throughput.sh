#!/usr/bin/env bash
# strings over the whole shared corpus beside check of the same files, in the same run, turn by
# turn: the time of one run over all files (the best and the median of RUNS), and the bytes read.
#
#   bash bench/strings-throughput.sh [BUILD_DIR]        (RUNS=15 by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${RUNS:-15}"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
export LC_ALL=C.UTF-8
cmake --build "$build" --target corvalen-cli >/dev/null
cli="$build/src/cli/corvalen-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$corpus"/*.dfm "$work/"
files=("$work"/*.dfm)
bytes="$(cat "${files[@]}" | wc -c)"

declare -A times
for ((run = 0; run < runs; run++)); do
    for command in strings check; do
        start="$(date +%s%N)"
        if [ "$command" = strings ]; then
            "$cli" strings -o "$work/all.pot" "${files[@]}" 2>/dev/null
        else
            "$cli" check "${files[@]}" >/dev/null || true
        fi
        times[$command]+="$(($(date +%s%N) - start)) "
    done
done
echo "${#files[@]} files, $bytes bytes, $runs runs each"
for command in strings check; do
    read -r best median < <(tr ' ' '\n' <<<"${times[$command]}" | grep . | sort -n |
        awk '{t[NR] = $1} END {print t[1], t[int((NR + 1) / 2)]}')
    printf '%-8s best %7.2f ms  median %7.2f ms  %7.1f MB/s\n' "$command" \
        "$(bc -l <<<"$best / 1000000")" "$(bc -l <<<"$median / 1000000")" \
        "$(bc -l <<<"$bytes * 1000 / $median")"
done
