#!/usr/bin/env bash
# The bash completion of corvalen-cli, loaded with bash-completion's helpers as an interactive
# shell loads it: the commands, options and encodings that `corvalen-cli --help` names, the
# options of each command, and files where files go.
# Usage: completion-test.sh CORVALEN_CLI COMPLETION_FILE
set -uo pipefail
cli="$1"
completion="$2"
failed=0

if [ -f /usr/share/bash-completion/bash_completion ]; then
    source /usr/share/bash-completion/bash_completion
fi
source "$completion"

# complete WORD...: what Tab offers for the last WORD of the command line "WORD...".
complete() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _corvalen_cli corvalen-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort -u
}

# expect LINE OFFERED NOT_OFFERED: Tab on LINE offers each word of OFFERED and none of NOT_OFFERED.
expect() {
    local line="$1" offered="$2" absent="${3:-}" got word
    read -r -a words <<<"$line"
    [[ $line == *' ' ]] && words+=("")
    got="$(complete "${words[@]}")"
    for word in $offered; do
        grep -qxF -- "$word" <<<"$got" || { echo "\"$line\" does not offer \"$word\""; failed=1; }
    done
    for word in $absent; do
        grep -qxF -- "$word" <<<"$got" && { echo "\"$line\" offers \"$word\""; failed=1; }
    done
}

help="$("$cli" --help)"
commands="$(grep -oE '^ *(Usage:)? *corvalen-cli [a-z]+' <<<"$help" | awk '{print $NF}' | sort -u)"
options="$(grep -oE -- '(^|[^-[:alnum:]])--?[a-z][-a-z]*' <<<"$help" | sed -E 's/^[^-a-z]//' | sort -u)"
encodings="$(grep -oE -- '(^|[^-[:alnum:]])(ansi|utf-[0-9a-z]+(-[0-9a-z]+)*)' <<<"$help" |
    sed -E 's/^[^a-z]//' | sort -u)"
[ -n "$commands" ] && [ -n "$options" ] && [ -n "$encodings" ] ||
    { echo "no commands, options or encodings found in --help"; exit 1; }

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cd "$folder" && mkdir forms && touch Unit1.dfm Unit2.lfm -- -dash.dfm

expect "corvalen-cli " "$commands --help --version" "Unit1.dfm"
expect "corvalen-cli de" "decode" "encode check"
# Every option of the help applies to decode and encode but those of the catalogue commands and
# grep's own, listed in --help under "grep's options:"; check reads only.
catalogue="--po --skip --keep"
grep_only="$(sed -n "/^grep's options:/,/^\$/p" <<<"$help" |
    grep -oE -- '(^|[^-[:alnum:]])--?[a-z][-a-z]*' | sed -E 's/^[^-a-z]//' | grep -vx -- '-i' | sort -u)"
[ -n "$grep_only" ] || { echo "no grep options found in --help"; exit 1; }
conversion="$(grep -vxF -e --po -e --skip -e --keep <<<"$options" | grep -vxF -- "$grep_only")"
expect "corvalen-cli decode -" "$conversion" "$catalogue $grep_only"
expect "corvalen-cli encode --" "$(grep -- '^--' <<<"$conversion")" "-o -i -v --column $catalogue"
expect "corvalen-cli strings --" "--skip --keep --output --include" "--po --in-place --to"
expect "corvalen-cli translate --" "--po --output --in-place --include" "--skip --keep --to"
expect "corvalen-cli translate --po " "Unit1.dfm forms" "--from"
expect "corvalen-cli grep -" "$grep_only -i --include --from" "-o --to --in-place"
expect "corvalen-cli check -" "--from -v --verbose --help" "--to -o --output -i --in-place"
for option in --from --to; do
    expect "corvalen-cli decode $option " "$encodings" "Unit1.dfm"
    expect "corvalen-cli encode -v $option utf" "$(grep '^utf' <<<"$encodings")" "ansi"
done
expect "corvalen-cli decode --to=utf-16" "utf-16le utf-16be" "utf-8"
# Files: as arguments, after -o, and after "--" also those that look like options.
expect "corvalen-cli decode " "Unit1.dfm Unit2.lfm forms" "--from"
expect "corvalen-cli encode -i Un" "Unit1.dfm Unit2.lfm" "forms"
expect "corvalen-cli decode -o " "Unit1.dfm forms" "--to"
expect "corvalen-cli check -- -" "-dash.dfm" "--from -v"

[ "$failed" -eq 0 ] && echo "completion offers what --help names"
exit "$failed"
