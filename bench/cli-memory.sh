#!/usr/bin/env bash
# Peak memory of corvalen-cli, measured with /usr/bin/time -v (maximum resident set size), on
# inputs of 40 MiB, 160 MiB and 1 GiB, each as ordinary form files and as one single line:
# decode and check of a form file with character codes, encode of Chinese text in UTF-8 (the
# worst case for encode), to a file and in place. The tool works in fixed pieces, so the peak
# should stay the same few MiB whatever the input; the aim is at most 32 MiB. A figure, not a
# test: it depends on the machine's allocator.
#
#   bash bench/cli-memory.sh [BUILD_DIR] [MIB...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(40 160 1024)
cli="$build/src/cli/corvalen-cli"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (the Debian package time)" >&2; exit 1; }
cmake --build "$build" --target corvalen-cli >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Real form files without a mark, made CR LF, repeated up to a size; and a file of Chinese
# captions (every character a code), whose decoded text encode turns back into codes.
make_forms() {  # make_forms <file> <MiB>
    if [ ! -s "$work/round.dfm" ]; then
        for file in "$corpus"/*.dfm; do
            if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "efbbbf" ]; then continue; fi
            sed 's/\r$//; s/$/\r/' "$file" >>"$work/round.dfm"
        done
    fi
    cp "$work/round.dfm" "$1"
    while [ "$(stat -c %s "$1")" -lt $(($2 << 20)) ]; do
        cat "$1" "$1" >"$1.twice" && mv "$1.twice" "$1"
    done
    head -c $(($2 << 20)) "$1" >"$1.cut" && mv "$1.cut" "$1"
}
make_chinese() {  # make_chinese <file> <MiB>: decoded text, 3 bytes a character
    local line="  Caption = '$(printf '中文读取文件汉字转%.0s' $(seq 1 8))'"$'\r'
    { yes "$line" || true; } | head -c $(($2 << 20)) | sed '$d' >"$1"
}

peak() {  # peak <command...>: the maximum resident set size in KiB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

printf "%-40s %10s %10s\n" "run" "input MiB" "peak MiB"
for mib in "${sizes[@]}"; do
    make_forms "$work/forms.dfm" "$mib"
    tr -d '\r\n' <"$work/forms.dfm" >"$work/oneline.dfm"
    make_chinese "$work/chinese.txt" "$mib"
    for run in "decode forms.dfm" "check forms.dfm" "decode oneline.dfm" "check oneline.dfm" \
               "encode chinese.txt" "encode -i chinese.txt"; do
        set -- $run
        file="$work/${!#}"
        bytes=$(stat -c %s "$file")
        if [ "$1" = check ]; then out=(); else out=(-o "$work/out"); fi
        [ "${2:-}" = -i ] && out=()
        kib=$(LC_ALL=C.UTF-8 peak "$cli" "${@:1:$#-1}" "${out[@]}" "$file" || true)
        awk -v r="$run" -v b="$bytes" -v k="$kib" \
            'BEGIN { printf "%-40s %10.1f %10.1f\n", r, b / 1048576, k / 1024 }'
    done
    rm -f "$work/forms.dfm" "$work/oneline.dfm" "$work/chinese.txt" "$work/out"
done
