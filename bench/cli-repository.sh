#!/usr/bin/env bash
# corvalen-cli over a repository of forms, each figure beside its reference in the same run:
# - decode -i over 2,000 small forms, against the same run with the syncs made no-ops by a
#   preload (the cost of making the files durable);
# - -o of a 100 MB form file, the same way;
# - grep 中文 over 1,800 forms (about 40 MB), against grep -rF '#20013#25991' over the tree;
# - check over the shared corpus, against cat of it.
# The trees are made on disk, beside the build, where syncs cost what they cost.
#
#   bash bench/cli-repository.sh [BUILD_DIR]        (RUNS=5 by default)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cli="${CLI:-$build/src/cli/corvalen-cli}"
runs="${RUNS:-5}"
corpus="${CORVALEN_CORPUS_DIR:-$root/../shared/corpus/dfm}"
export LC_ALL=C.UTF-8

work="$(mktemp -d "$build/bench-repository.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Syncs made no-ops: fsync, fdatasync, syncfs and sync_file_range return at once.
cat >"$work/nosync.c" <<'C'
#define _GNU_SOURCE
#include <fcntl.h>
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
int syncfs(int fd) { (void)fd; return 0; }
int sync_file_range(int fd, off_t o, off_t n, unsigned f) { (void)fd; (void)o; (void)n; (void)f; return 0; }
C
cc -shared -fPIC -O2 -o "$work/nosync.so" "$work/nosync.c"

# The best of the runs, in seconds.
best() {
    local best="" t
    for ((i = 0; i < runs; i++)); do
        [ -n "${PREPARE:-}" ] && eval "$PREPARE"
        t=$( { TIMEFORMAT=%R; time "$@" >/dev/null 2>/dev/null; } 2>&1 | tail -1)
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
ratio() { awk "BEGIN{printf \"%.2f\", ($1) / ($2 > 0 ? $2 : 0.001)}"; }
report() { printf '%-44s %8ss  against %8ss  %sx\n' "$1" "$2" "$3" "$(ratio "$2" "$3")"; }

# 2,000 small forms: the first 2 KB of the corpus's files, cut at a line break.
mkdir -p "$work/small"
mapfile -t forms < <(find "$corpus" -type f -name '*.dfm' | sort)
for ((i = 0; i < 2000; i++)); do
    head -c 2048 "${forms[i % ${#forms[@]}]}" | sed '$d' >"$work/small/f$i.dfm"
done
cp -r "$work/small" "$work/small.orig"
export PREPARE="rm -rf '$work/small' && cp -r '$work/small.orig' '$work/small'"
with=$(best "$cli" decode -i "$work"/small/*.dfm)
without=$(best env LD_PRELOAD="$work/nosync.so" "$cli" decode -i "$work"/small/*.dfm)
report "decode -i over 2,000 small forms" "$with" "$without"
unset PREPARE

# 100 MB: the corpus repeated.
while [ "$(stat -c %s "$work/big.dfm" 2>/dev/null || echo 0)" -lt 100000000 ]; do
    cat "$corpus"/*.dfm >>"$work/big.dfm"
done
with=$(best "$cli" decode -o "$work/big.out" "$work/big.dfm")
without=$(best env LD_PRELOAD="$work/nosync.so" "$cli" decode -o "$work/big.out" "$work/big.dfm")
report "decode -o of 100 MB" "$with" "$without"

# 1,800 forms, about 40 MB: the corpus's files copied round.
mkdir -p "$work/tree"
for ((i = 0; i < 1800; i++)); do
    mkdir -p "$work/tree/d$((i / 100))"
    head -c 22000 "${forms[i % ${#forms[@]}]}" | sed '$d' >"$work/tree/d$((i / 100))/f$i.dfm"
done
cat "$work"/tree/*/*.dfm >/dev/null
with=$(best "$cli" grep 中文 "$work/tree")
reference=$(best grep -rF '#20013#25991' "$work/tree")
report "grep 中文 over 1,800 forms ($(du -sm "$work/tree" | cut -f1) MB)" "$with" "$reference"

with=$(best "$cli" check "$corpus")
reference=$(best sh -c "cat '$corpus'/*.dfm")
report "check over the shared corpus" "$with" "$reference"
