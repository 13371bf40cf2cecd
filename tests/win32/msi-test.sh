#!/usr/bin/env bash
# The Windows installer under wine, in a new prefix of its own in a temporary folder (wine's
# menu builder off, so that no shortcut reaches this machine's menus): installed silently, its
# files, Start-menu entry, keys and Apps & features entry checked, the installed corvalen-cli.exe
# run; the PATH feature added; a newer package over it, the older one refused over the newer;
# then uninstalled, and nothing of it may be left. Prints how long each msiexec took.
#   msi-test.sh <package.msi> <version> <cmake> <MakeMsi.cmake arguments...>
set -uo pipefail
msi="$1" version="$2" cmake="$3"
shift 3

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

LC_ALL=C.UTF-8 wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }
user_dir="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 ! -name Public | head -n 1)"
user_name="$(basename "$user_dir")"
programs="$user_dir/AppData/Local/Programs/Corvalen"
windows_folder="C:\\users\\$user_name\\AppData\\Local\\Programs\\Corvalen\\"
shortcut="$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Corvalen.lnk"
classes='HKCU\Software\Classes'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# msiexec <arguments...>: runs it and says how long it took, until it ended and until wine
# stopped (its server writes the registry out then); its exit status.
msiexec() {
    local start ended stopped status
    start=$(date +%s%N)
    wine msiexec "$@" >"$work/msiexec.log" 2>&1
    status=$?
    ended=$(date +%s%N)
    wineserver -w
    stopped=$(date +%s%N)
    echo "msiexec $*: status $status, $(((ended - start) / 1000000)) ms," \
        "$(((stopped - start) / 1000000)) ms until wine stopped"
    return $status
}
# value <key> <name>: the data of a value ("" for the default one), or nothing when it is missing.
value() {
    local output
    if [ -z "$2" ]; then
        output="$(wine reg query "$1" /ve 2>/dev/null)" || return 1
    else
        output="$(wine reg query "$1" /v "$2" 2>/dev/null)" || return 1
    fi
    printf '%s\n' "$output" | tr -d '\r' | sed -n 's/^    [^ ].*    REG_[A-Z_]*    \{0,1\}//p' | head -n 1
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
# The Apps & features entries named Corvalen: their DisplayVersion, one a line.
entries() {
    wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { key = $0; name = ""; next }
             /DisplayName    REG_SZ    Corvalen$/ { name = key }
             /DisplayVersion/ && name == key { print $3 }'
}

# Another program's default for .dfm, which the installer must leave alone.
wine reg add "$classes\\.dfm" /ve /d Other.FormFile /f >/dev/null 2>&1
wineserver -w

# The package asks for no elevation (word count bit 8) and sets no ALLUSERS.
if command -v msiinfo >/dev/null; then
    msiinfo suminfo "$msi" | grep -q '^Source: 10 ' || fail "the package does not say it needs no elevation"
    msiinfo export "$msi" Property | grep -q '^ALLUSERS' && fail "the package sets ALLUSERS"
fi

echo "== install $msi"
msiexec /i "$(winepath -w "$msi")" /qn || fail "the install failed: $(cat "$work/msiexec.log")"
for file in corvalen.exe corvalen-cli.exe README.txt LICENSE.txt; do
    [ -f "$programs/$file" ] || fail "no $file in $programs"
done
[ -f "$shortcut" ] || fail "no Start-menu entry: $shortcut"
grep -qa 'corvalen.exe' "$shortcut" 2>/dev/null || fail "the Start-menu entry does not start corvalen.exe"
command="$(value "$classes\\Corvalen.FormFile\\shell\\open\\command" "")"
[ "$command" = "\"${windows_folder}corvalen.exe\" \"%1\"" ] || fail "the ProgId's command is: $command"
for type in .dfm .lfm .fmx; do
    value "$classes\\$type\\OpenWithProgids" Corvalen.FormFile >/dev/null ||
        fail "$type does not offer Corvalen under OpenWithProgids"
done
[ "$(value "$classes\\.dfm" "")" = Other.FormFile ] || fail "the default program of .dfm was changed"
[ "$(entries)" = "$version" ] || fail "Apps & features lists Corvalen as: $(entries)"
entry="$(wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } /DisplayName    REG_SZ    Corvalen$/ { print key }')"
[ "$(value "$entry" Publisher)" = "The Corvalen authors" ] || fail "the publisher is not the authors"
# The icon Apps & features shows: cached by the installer from the package's icon table.
icon="$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    sed -n 's/^    ProductIcon    REG_SZ    //p' | head -n 1)"
[ -n "$icon" ] && [ -f "$(winepath -u "$icon" 2>/dev/null)" ] || fail "no product icon: $icon"
printed="$(wine "$programs/corvalen-cli.exe" --version 2>&1 | tr -d '\r' | head -n 1)"
[ "$printed" = "corvalen-cli $version" ] || fail "the installed corvalen-cli.exe printed: $printed"
case "$(value 'HKCU\Environment' PATH)" in
    *Corvalen*) fail "the PATH feature was installed without being asked for" ;;
esac

echo "== the PATH feature"
msiexec /i "$(winepath -w "$msi")" ADDLOCAL=CommandLine /qn || fail "adding the PATH feature failed"
case "$(value 'HKCU\Environment' PATH)" in
    *"$windows_folder"*) ;;
    *) fail "the user's PATH is: $(value 'HKCU\Environment' PATH)" ;;
esac

echo "== a newer package over it"
newer="$work/corvalen-newer.msi"
"$cmake" -DVERSION="$version.1" -DOUTPUT="$newer" "$@" >/dev/null || fail "cannot make a newer package"
msiexec /i "$(winepath -w "$newer")" /qn || fail "the newer package did not install"
[ "$(entries)" = "$version.1" ] || fail "after the upgrade Apps & features lists: $(entries)"
[ -f "$programs/corvalen.exe" ] || fail "the upgrade left no corvalen.exe"
if msiexec /i "$(winepath -w "$msi")" /qn; then
    fail "the older package went over the newer"
fi
[ "$(entries)" = "$version.1" ] || fail "after the refused downgrade Apps & features lists: $(entries)"

echo "== uninstall"
msiexec /x "$(winepath -w "$newer")" /qn || fail "the uninstall failed"
[ -e "$programs" ] && fail "left: $(find "$programs")"
[ -e "$user_dir/AppData/Local/Programs" ] && fail "left: the empty Programs folder"
[ -e "$shortcut" ] && fail "left: the Start-menu entry"
for key in "$classes\\Corvalen.FormFile" 'HKCU\Software\Corvalen'; do
    key_exists "$key" && fail "left: $key"
done
for type in .dfm .lfm .fmx; do
    value "$classes\\$type\\OpenWithProgids" Corvalen.FormFile >/dev/null &&
        fail "left: Corvalen under $type's OpenWithProgids"
done
[ "$(value "$classes\\.dfm" "")" = Other.FormFile ] || fail "the default program of .dfm is gone"
case "$(value 'HKCU\Environment' PATH)" in
    *Corvalen*) fail "left: the folder on the PATH" ;;
esac
[ -z "$(entries)" ] || fail "left: the Apps & features entry"
[ -z "$icon" ] || [ ! -e "$(winepath -u "$icon" 2>/dev/null)" ] || fail "left: the cached icon"

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "the installer installs, upgrades, refuses a downgrade and uninstalls cleanly"
