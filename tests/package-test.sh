#!/usr/bin/env bash
# Makes the Debian packages of a build with CPack in a temporary folder, checks them with
# lintian, unpacks them into a temporary root (never into the system) and checks there what
# they install: the programs run, the manual pages render, the desktop entry validates, the
# MIME type is well formed and takes effect in a MIME database of its own.
# Usage: package-test.sh BUILD_DIR VERSION PACKAGE...
set -euo pipefail
build="$1"
version="$2"
shift 2
packages=("$@")
failed=0
fail() { echo "FAILED: $*"; failed=1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"

echo "-- cpack"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
debs=()
for package in "${packages[@]}"; do
    deb="$(echo "$work/out/${package}_${version}_"*.deb)"
    [ -f "$deb" ] || { ls "$work/out"; echo "no package $package $version"; exit 1; }
    debs+=("$deb")
    printf '%s: %s bytes\n' "$(basename "$deb")" "$(stat -c %s "$deb")"
done

echo "-- lintian"
# Shows the informational tags too; fails on errors and warnings. (Root is told that running
# lintian as root is not recommended: the packages are only read.)
status=0
lintian --display-info --fail-on error,warning "${debs[@]}" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
# The hardening tags are only informational: the programs must carry no such tag at all.
if grep -q ' hardening-' "$work/lintian.log"; then fail "lintian finds a build flag missing"; fi

echo "-- control fields"
field() { dpkg-deb -f "$work/out/${1}_${version}_"*.deb "$2"; }
if [[ " ${packages[*]} " == *" corvalen-cli "* ]]; then
    cli_depends="$(field corvalen-cli Depends)"
    echo "corvalen-cli Depends: $cli_depends"
    [[ $cli_depends == *libc6* ]] || fail "corvalen-cli has no library dependencies from shlibdeps"
    [[ $cli_depends != *qt* ]] || fail "corvalen-cli depends on Qt"
fi
if [[ " ${packages[*]} " == *" corvalen "* ]]; then
    depends="$(field corvalen Depends)"
    echo "corvalen Depends: $depends"
    echo "corvalen Recommends: $(field corvalen Recommends)"
    [[ $depends == *"corvalen-cli (= $version)"* ]] || fail "corvalen does not depend on corvalen-cli"
    [[ $depends == *libqt6widgets6* ]] || fail "corvalen has no Qt dependency from shlibdeps"
    [[ "$(field corvalen Recommends)" == *fonts-* ]] || fail "corvalen recommends no CJK font"
fi

echo "-- unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
usr="$root/usr"

if [[ " ${packages[*]} " == *" corvalen-cli "* ]]; then
    out="$("$usr/bin/corvalen-cli" --version | head -n 1)"
    [ "$out" = "corvalen-cli $version" ] || fail "corvalen-cli --version printed \"$out\""
    copyright="$usr/share/doc/corvalen-cli/copyright"
    grep -qx 'License: Expat' "$copyright" || fail "the copyright file names no Expat licence"
    out="$(printf "  Caption = 'Version '#20013#25991' (beta)'\r\n" |
        LC_ALL=C.UTF-8 "$usr/bin/corvalen-cli" decode)"
    [ "$out" = $'  Caption = \'Version 中文 (beta)\'\r' ] || fail "decode printed \"$out\""
    echo "corvalen-cli runs: --version and decode"

    bash -n "$usr/share/bash-completion/completions/corvalen-cli" || fail "the completion is not bash"
fi

# The manual pages render without a warning and name their program.
for page in "$usr"/share/man/man1/*.1.gz; do
    name="$(basename "$page" .1.gz)"
    out="$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1)" || fail "man -l $name failed"
    if grep -q warning <<<"$out"; then fail "manual page of $name: $(grep warning <<<"$out")"; fi
    grep -q "^NAME" <<<"$out" && grep -q "$name" <<<"$out" || fail "manual page of $name is empty"
    [ -x "$usr/bin/$name" ] || fail "manual page $name.1 without its program"
    echo "man -l $name.1: $(wc -l <<<"$out") lines"
done
for program in "$usr"/bin/*; do
    [ -f "$usr/share/man/man1/$(basename "$program").1.gz" ] ||
        fail "no manual page for $(basename "$program")"
done

if [[ " ${packages[*]} " == *" corvalen "* ]]; then
    entry="$usr/share/applications/corvalen.desktop"
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    exec_program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
    [ -x "$usr/bin/$exec_program" ] || fail "the desktop entry starts \"$exec_program\", not installed"
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    for size in 16 24 32 48; do
        [ -f "$usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no $size-pixel icon"
    done
    echo "desktop entry valid; starts $exec_program, icon $icon"

    # The MIME type: well formed, and a MIME database built from it alone (in the temporary
    # folder) knows *.dfm and *.lfm as the type the desktop entry takes, a kind of text/plain.
    mime_xml=("$usr"/share/mime/packages/*.xml)
    xmllint --noout "${mime_xml[@]}" || fail "the MIME XML is not well formed"
    mkdir -p "$work/mime/packages"
    cp "${mime_xml[@]}" "$work/mime/packages/"
    # (It notes on standard error that the folder is not where applications look.)
    update-mime-database "$work/mime" 2>"$work/mime.log" ||
        { cat "$work/mime.log"; fail "update-mime-database refused the MIME XML"; }
    type="$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$entry")"
    for pattern in '*.dfm' '*.lfm'; do
        grep -qF ":$type:$pattern" "$work/mime/globs2" || fail "$pattern is not $type"
    done
    grep -qx "$type text/plain" "$work/mime/subclasses" || fail "$type is no sub-class of text/plain"
    echo "MIME type $type: *.dfm and *.lfm, a sub-class of text/plain"
fi

exit "$failed"
