#!/usr/bin/env bash
# Draws corvalen.exe under Xvfb in a wine virtual desktop (so that the title bar shows), with a
# real form file read and decoded, and saves the screen as a PNG (not a test):
#     tests/win32/screenshot.sh build-windows/src/corvalen.exe docs/screenshot-windows.png
# CORVALEN_SCREENSHOT_DPI sets the system density (pixels per inch, 144 for 150 %; 96 when not
# given), with a screen as much larger:
#     CORVALEN_SCREENSHOT_DPI=144 tests/win32/screenshot.sh build-windows/src/corvalen.exe \
#         docs/screenshot-windows-150.png
# Needs xvfb and ImageMagick's import. Uses a wine prefix of its own that has a display: a wine
# server that had one must not serve the display-less tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$(realpath "$1")"
picture="$(realpath -m "$2")"
form="${3:-$root/../shared/corpus/dfm/oudream__design-patterns__ClientForm.dfm}"

export WINEPREFIX="${CORVALEN_SCREENSHOT_PREFIX:-$root/build-windows/wine-prefix-display}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    env -u DISPLAY wineboot -i >/dev/null 2>&1 || true
fi
wine regedit /S "$(winepath -w "$root/tests/win32/wine-window-prefix.reg")"
dpi="${CORVALEN_SCREENSHOT_DPI:-96}"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
screen="$((1280 * dpi / 96))x$((800 * dpi / 96))"
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
cp /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma.ttf \
    "$WINEPREFIX/drive_c/windows/Fonts/"
wineserver -w

# shellcheck disable=SC2016  # the inner script expands its own arguments
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    wine explorer /desktop=corvalen,$4 "$1" "$(winepath -w "$2")" &
    sleep "${CORVALEN_SCREENSHOT_WAIT:-12}"
    import -window root "$3"
    wineserver -k
' screenshot "$program" "$(realpath "$form")" "$picture" "$screen"
echo "saved $picture"
