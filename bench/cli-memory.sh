#!/usr/bin/env bash
# Peak memory of corvalen-cli against the size of its input, measured with /usr/bin/time -v
# (maximum resident set size) on form files of 40 MiB and 160 MiB: decode and check of a form
# file with character codes, and encode of its decoded text, all of Chinese text in UTF-8 as the
# worst case for encode. Prints each peak and its ratio to the input's size; the aim is at most
# 4 times the input. A figure, not a test: it depends on the machine's allocator.
#
#   bash bench/cli-memory.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="$build/src/cli/corvalen-cli"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (the Debian package time)" >&2; exit 1; }
cmake --build "$build" --target corvalen-cli >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Real form files without a mark, made CR LF, repeated up to a size; and a file of Chinese
# captions (every character a code), whose decoded text encode turns back into codes.
make_forms() {  # make_forms <file> <MiB>
    : >"$1"
    while [ "$(stat -c %s "$1")" -lt $(($2 << 20)) ]; do
        for file in "$corpus"/*.dfm; do
            if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "efbbbf" ]; then continue; fi
            sed 's/\r$//; s/$/\r/' "$file" >>"$1"
        done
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

printf "%-34s %10s %10s %7s\n" "run" "input MiB" "peak MiB" "ratio"
for mib in 40 160; do
    make_forms "$work/forms.dfm" "$mib"
    make_chinese "$work/chinese.txt" "$mib"
    "$cli" encode --to ansi -o "$work/codes.dfm" "$work/chinese.txt" 2>/dev/null ||
        LC_ALL=C.UTF-8 "$cli" encode -o "$work/codes.dfm" "$work/chinese.txt"
    for run in "decode forms.dfm" "check forms.dfm" "decode codes.dfm" "encode chinese.txt" \
               "encode -i chinese.txt"; do
        set -- $run
        file="$work/${!#}"
        [ "$1" = encode ] && [ "$2" = -i ] && make_chinese "$work/chinese.txt" "$mib"
        bytes=$(stat -c %s "$file")
        if [ "$1" = check ]; then out=(); else out=(-o "$work/out"); fi
        [ "${2:-}" = -i ] && out=()
        kib=$(LC_ALL=C.UTF-8 peak "$cli" "${@:1:$#-1}" "${out[@]}" "$file" || true)
        awk -v r="$run" -v b="$bytes" -v k="$kib" \
            'BEGIN { printf "%-34s %10.1f %10.1f %6.2fx\n", r, b / 1048576, k / 1024, k * 1024 / b }'
    done
done
