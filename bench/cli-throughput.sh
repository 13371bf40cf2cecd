#!/usr/bin/env bash
# End-to-end speed of corvalen-cli on a 64 MiB form file: read, convert, write to a file.
# Builds a realistic file from the real form files (CR LF line breaks, character codes in
# captions, hints and string lists), then times each command several times and prints the
# best and the median run with the input rate. `cat` copying the same file is the floor.
#
#   bash bench/cli-throughput.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-10}"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
cli="$build/src/cli/corvalen-cli"
size=$((64 * 1024 * 1024))

cmake --build "$build" --target corvalen-cli >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Whole corpus files, their line breaks made CR LF, until the file holds 64 MiB; then cut at
# the last line break before 64 MiB.
form="$work/form.dfm"
: >"$form"
while [ "$(stat -c %s "$form")" -lt "$size" ]; do
    for file in "$corpus"/*.dfm; do
        # Files with a byte-order mark would put a mark in the middle: leave them out.
        if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "efbbbf" ]; then continue; fi
        sed 's/\r$//; s/$/\r/' "$file" >>"$form"
    done
done
head -c "$size" "$form" >"$work/cut" && mv "$work/cut" "$form"
"$cli" decode --to utf-8 "$form" >"$work/decoded.txt"
bytes=$(stat -c %s "$form")
codes=$(grep -o '#[0-9]\{3,5\}' "$form" | wc -l)
echo "input: $bytes bytes, $(grep -c '' "$form") lines, $codes character codes"
echo "decoded: $(stat -c %s "$work/decoded.txt") bytes (UTF-8)"
echo

# Runs a command line $runs times (after one warm-up run); prints best and median.
measure() {
    local name="$1" input="$2" command="$3" times=() start end
    bash -c "$command" >/dev/null
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        bash -c "$command"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    local sorted best median in
    sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    best=${sorted[0]}
    median=${sorted[$((runs / 2))]}
    in=$(stat -c %s "$input")
    awk -v n="$name" -v b="$best" -v m="$median" -v s="$in" 'BEGIN {
        printf "%-44s best %7.1f ms  median %7.1f ms  %7.0f MB/s (best)  %7.0f MB/s (median)\n",
            n, b / 1000, m / 1000, s / b, s / m }'
}

echo "$runs runs each, times include starting the process; MB = 10^6 bytes of input"
measure "cat (floor: read and write only)" "$form" "cat '$form' >'$work/out'"
measure "decode FILE >OUT" "$form" "'$cli' decode '$form' >'$work/out'"
measure "decode FILE -o OUT (atomic, flushed to disk)" "$form" "'$cli' decode '$form' -o '$work/out'"
measure "decode --to utf-16le FILE >OUT" "$form" "'$cli' decode --to utf-16le '$form' >'$work/out'"
measure "decode <FILE >OUT (standard streams)" "$form" "'$cli' decode <'$form' >'$work/out'"
measure "encode FILE >OUT (the decoded text)" "$work/decoded.txt" "'$cli' encode '$work/decoded.txt' >'$work/out'"
measure "check FILE" "$form" "'$cli' check '$form'"
