#!/usr/bin/env bash
# The manual page of corvalen-cli against what `corvalen-cli --help` prints: every command,
# option and encoding the help names is in the manual page, and every option the manual page
# describes is one the help names.
# Usage: man-page-test.sh CORVALEN_CLI MANUAL_PAGE
set -euo pipefail
cli="$1"
page="$2"
failed=0

help="$("$cli" --help)"
# The page as a reader sees it, on long lines, with every kind of hyphen written as "-".
manual="$(LC_ALL=C.UTF-8 MANWIDTH=250 man --warnings -E UTF-8 -l "$page" 2>&1 |
    sed 's/\xe2\x80\x90/-/g; s/\xe2\x88\x92/-/g')"
if grep -q 'warning' <<<"$manual"; then
    echo "the manual page renders with warnings:"
    grep 'warning' <<<"$manual"
    failed=1
fi

# words PATTERN: the distinct words of standard input that match PATTERN as whole words.
words() { grep -oE -- "$1" | sed -E 's/^[^-a-z]//' | sort -u; }
option='(^|[^-[:alnum:]])--?[a-z][-a-z]*'
encoding='(^|[^-[:alnum:]])(ansi|utf-[0-9a-z]+(-[0-9a-z]+)*)'

# contains TEXT WORD: WORD stands in TEXT as a whole word.
contains() { grep -qE -- "(^|[^-[:alnum:]])$(sed 's/[.]/\\./g' <<<"$2")([^-[:alnum:]]|$)" <<<"$1"; }

check_all() {  # check_all WHAT WHERE TEXT WORD...
    local what="$1" where="$2" text="$3" word
    shift 3
    [ "$#" -gt 0 ] || { echo "no $what found to compare"; failed=1; }
    for word in "$@"; do
        if ! contains "$text" "$word"; then
            echo "$what \"$word\" is missing from $where"
            failed=1
        fi
    done
}

mapfile -t commands < <(grep -oE '^ *(Usage:)? *corvalen-cli [a-z]+' <<<"$help" | awk '{print $NF}' | sort -u)
mapfile -t help_options < <(words "$option" <<<"$help")
mapfile -t help_encodings < <(words "$encoding" <<<"$help")
check_all command "the manual page" "$manual" "${commands[@]}"
check_all option "the manual page" "$manual" "${help_options[@]}"
check_all encoding "the manual page" "$manual" "${help_encodings[@]}"

# The options the manual page describes: the entries of its OPTIONS section, other than "--",
# which ends the options and which the help does not list.
options_section="$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$manual" | grep -E '^ {7}-')"
mapfile -t page_options < <(words "$option" <<<"$options_section" | grep -vx -- '--')
check_all option "the help" "$help" "${page_options[@]}"

if [ "$failed" -ne 0 ]; then
    echo "--- corvalen-cli --help:"
    echo "$help"
    exit 1
fi
echo "manual page in step with --help: ${#commands[@]} commands, ${#help_options[@]} options," \
    "${#help_encodings[@]} encodings; ${#page_options[@]} options of the manual page in the help"
