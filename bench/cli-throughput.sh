#!/usr/bin/env bash
# End-to-end speed of corvalen-cli beside `cat` and a plain read/write copy loop (dd) copying the
# same bytes in the same run. cat copies inside the kernel, which no tool that reads and writes
# can do; dd is the floor of such a tool. Given several build folders (say this commit's and an
# older one's), every build's tool is timed in the same run, turn by turn, so that their figures
# meet the same machine.
#
# - a 100 MB made-up form file (bench/FormFileGenerator.h) and 100 MB of the real form files
#   repeated (CR LF line breaks, character codes in captions, hints and string lists): decode,
#   and encode of its decoded text, to standard output redirected into a file, on tmpfs
#   (/dev/shm) and on disk; check;
# - a CJK-heavy file (Chinese captions, every character a code): decode and encode, against cat
#   of the larger of input and output (the codes);
# - the made-up form as one line, against the same bytes with their line breaks;
# - the CJK-heavy file in GBK under zh_CN.GBK (a multi-byte code page, read through iconv);
# - one run over 12,000 two-kilobyte form files, and one run on one such file.
#
#   bash bench/cli-throughput.sh [BUILD_DIR...]        (RUNS=7 by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
runs="${RUNS:-7}"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
export LC_ALL=C.UTF-8

clis=()
for build in "${builds[@]}"; do
    cmake --build "$build" --target corvalen-cli >/dev/null
    clis+=("$build/src/cli/corvalen-cli")
done
generator=""
for build in "${builds[@]}" "$root/build"; do
    if cmake --build "$build" --target generate_form >/dev/null 2>&1; then
        generator="$build/bench/generate_form"
        break
    fi
done
[ -n "$generator" ] || { echo "no build folder has the target generate_form" >&2; exit 1; }
shm="$(mktemp -d /dev/shm/corvalen-bench.XXXXXX)"
disk="$(mktemp -d "${DISK_DIR:-/var/tmp}/corvalen-bench.XXXXXX")"
work="$shm"
trap 'rm -rf "$shm" "$disk"' EXIT

# Whole corpus files, their line breaks made CR LF, up to a size; then cut at a line break.
make_forms() {  # make_forms <file> <bytes>
    : >"$1"
    while [ "$(stat -c %s "$1")" -lt "$2" ]; do
        for file in "$corpus"/*.dfm; do
            # Files with a byte-order mark would put a mark in the middle: leave them out.
            if [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = "efbbbf" ]; then continue; fi
            sed 's/\r$//; s/$/\r/' "$file" >>"$1"
        done
    done
    head -c "$2" "$1" | sed '$d' >"$1.cut" && mv "$1.cut" "$1"
}
size=$((100 * 1000 * 1000))
"$generator" "$size" >"$work/made.dfm"
make_forms "$work/corpus.dfm" "$size"
for name in made corpus; do
    "${clis[0]}" decode --to utf-8 "$work/$name.dfm" >"$work/$name.txt"
    cp "$work/$name.dfm" "$work/$name.txt" "$disk/"
done
tr -d '\r\n' <"$work/made.dfm" >"$work/oneline.dfm"
line="  Caption = '$(printf '中文读取文件汉字转%.0s' $(seq 1 8))'"$'\r'
{ yes "$line" || true; } | head -c $((64 << 20)) | sed '$d' >"$work/cjk.txt"
"${clis[0]}" encode -o "$work/cjk.dfm" "$work/cjk.txt"
gbk="$work/gbk.txt"  # the Chinese captions in GBK
LC_ALL=zh_CN.GBK "${clis[0]}" decode -o "$gbk" "$work/cjk.dfm" ||
    { echo "zh_CN.GBK is needed (scripts/setup.sh makes it)" >&2; exit 1; }
mkdir -p "$work/small"
head -c 2048 "$work/corpus.dfm" | sed '$d' >"$work/one.dfm"
for i in $(seq 1 12000); do cp "$work/one.dfm" "$work/small/$i.dfm"; done
for name in made corpus; do
    echo "$name form: $(stat -c %s "$work/$name.dfm") bytes," \
        "$(grep -o '#[0-9]\{3,5\}' "$work/$name.dfm" | wc -l) codes"
done
echo "CJK file: $(stat -c %s "$work/cjk.dfm") bytes of codes, $(stat -c %s "$work/cjk.txt") decoded"
echo "tmpfs: $shm; disk: $disk"
echo "$runs runs each, medians; each ratio is cat's time over the command's (1 = as fast as cat)"
echo

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

# Times the command lines turn by turn, $runs times after a warm-up, and prints each median.
# The first command is cat's, the floor.
compare() {  # compare <title> <cat command> <dd command or ""> <command with CLI for the tool>...
    local title="$1" floor="$2" copy="$3" commands=() names=() times=()
    shift 3
    commands+=("$floor")
    names+=("cat")
    # cat copies inside the kernel (copy_file_range); dd reads and writes as the tool must.
    if [ -n "$copy" ]; then
        commands+=("$copy")
        names+=("dd (read+write)")
    fi
    for command in "$@"; do
        for cli in "${clis[@]}"; do
            commands+=("${command//CLI/$cli}")
            names+=("$(basename "$(dirname "$(dirname "$(dirname "$cli")")")")")
        done
    done
    for c in "${commands[@]}"; do bash -c "$c" >/dev/null 2>&1; done
    local n=${#commands[@]}
    for ((r = 0; r < runs; r++)); do
        for ((i = 0; i < n; i++)); do
            local start end
            start=$(date +%s%N)
            bash -c "${commands[$i]}" >/dev/null
            end=$(date +%s%N)
            times[$i]="${times[$i]:-} $(((end - start) / 1000))"
        done
    done
    echo "$title"
    local floorTime
    floorTime=$(echo ${times[0]} | tr ' ' '\n' | median)
    for ((i = 0; i < n; i++)); do
        local t
        t=$(echo ${times[$i]} | tr ' ' '\n' | median)
        awk -v name="${names[$i]}" -v c="${commands[$i]}" -v t="$t" -v f="$floorTime" 'BEGIN {
            printf "  %-16s %9.2f ms  %5.2fx cat   %s\n", name, t / 1000, f / t, c }'
    done
}

# Decode and encode of a form file to standard output redirected into a file, in a folder.
to_standard_output() {  # to_standard_output <title> <form name> <folder>
    local from="$3/$2.dfm" text="$3/$2.txt" out="$3/out"
    compare "decode, $1 to >file ($3)" "cat '$from' >'$out'" \
        "dd if='$from' of='$out' bs=128K status=none" "CLI decode '$from' >'$out'"
    compare "encode, $1 decoded to >file ($3)" "cat '$text' >'$out'" \
        "dd if='$text' of='$out' bs=128K status=none" "CLI encode '$text' >'$out'"
}
for folder in "$shm" "$disk"; do
    to_standard_output "100 MB made-up form" made "$folder"
    to_standard_output "100 MB of the corpus repeated" corpus "$folder"
done
compare "decode, 100 MB made-up form to -o file (tmpfs)" "cat '$work/made.dfm' >'$work/out'" \
    "dd if='$work/made.dfm' of='$work/out' bs=128K status=none" \
    "CLI decode '$work/made.dfm' -o '$work/out'"
compare "check, 100 MB made-up form" "cat '$work/made.dfm' >'$work/out'" \
    "dd if='$work/made.dfm' of='$work/out' bs=128K status=none" "CLI check '$work/made.dfm'"
compare "decode, CJK-heavy codes to >file (cat of the larger: the codes)" \
    "cat '$work/cjk.dfm' >'$work/out'" "dd if='$work/cjk.dfm' of='$work/out' bs=128K status=none" \
    "CLI decode '$work/cjk.dfm' >'$work/out'"
compare "encode, CJK-heavy text to >file (cat of the larger: the codes)" \
    "cat '$work/cjk.dfm' >'$work/out'" "dd if='$work/cjk.dfm' of='$work/out' bs=128K status=none" \
    "CLI encode '$work/cjk.txt' >'$work/out'"
compare "decode, the made-up form as one line, beside the same with its line breaks" \
    "cat '$work/made.dfm' >'$work/out'" "" \
    "CLI decode '$work/made.dfm' >'$work/out'" "CLI decode '$work/oneline.dfm' >'$work/out'"
compare "decode, CJK-heavy codes to GBK under zh_CN.GBK (cat of the output's size)" \
    "cat '$gbk' >'$work/out'" "" "LC_ALL=zh_CN.GBK CLI decode '$work/cjk.dfm' -o '$work/out'"
compare "encode, CJK-heavy GBK text under zh_CN.GBK" "cat '$gbk' >'$work/out'" "" \
    "LC_ALL=zh_CN.GBK CLI encode '$gbk' -o '$work/out'"
compare "decode, 12,000 files of 2 KiB in one run" "cd '$work/small' && cat *.dfm >'$work/out'" "" \
    "cd '$work/small' && CLI decode *.dfm >'$work/out'"
compare "decode, one file of 2 KiB, 200 runs" \
    "for i in \$(seq 200); do cat '$work/one.dfm' >'$work/out'; done" "" \
    "for i in \$(seq 200); do CLI decode '$work/one.dfm' >'$work/out'; done"
