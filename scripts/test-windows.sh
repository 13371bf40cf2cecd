#!/usr/bin/env bash
# Cross-builds the core, corvalen-cli.exe, corvalen.exe (the window on the Win32 API) and the
# tests for Windows with mingw-w64, for 32-bit Windows first (warnings are errors there), then
# for 64-bit Windows, and runs the tests under wine, the window's without a display; the 64-bit
# tests read the 32-bit programs' imports too. Needs what setup.sh installs. Ends non-zero when
# a build or a test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${CORVALEN_JOBS:-$(nproc)}"
build="${CORVALEN_WINDOWS_BUILD:-$root/build-windows}"

# Keep wine away from any X server (the window's tests use wine's null display driver; a wine
# server that once had a display must not serve them), quiet, and without the .NET and HTML
# engines it would offer to install. Both builds' tests use this one prefix.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$build/wine-prefix"

configure() {  # configure <build folder> <toolchain file> [cmake option...]
    local folder="$1" toolchain="$2"
    shift 2
    cmake -S "$root" -B "$folder" -G Ninja --toolchain "$root/cmake/$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCORVALEN_BUILD_GUI=ON -DCORVALEN_BUILD_TESTS=ON \
        -DCORVALEN_WINE_PREFIX="$WINEPREFIX" "$@"
}

# The prefix for windows without a display: the null display driver, a font for the Chinese
# captions and texts, the caption buttons' font and wine's Tahoma. Done once per prefix.
setup_window_prefix() {
    local stamp="$WINEPREFIX/.corvalen-window-prefix"
    local reg="$root/tests/win32/wine-window-prefix.reg"
    if [ -f "$stamp" ] && [ "$stamp" -nt "$reg" ]; then return; fi
    wine regedit /S "$(winepath -w "$reg")"
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/marlett.ttf /usr/share/wine/fonts/tahoma.ttf "$fonts/"
    touch "$stamp"
}

# 32-bit Windows: both programs with the core, every warning an error (nothing runs them here
# unless wine can: see the end).
echo "-- 32-bit Windows: build"
configure "$build-i686" mingw-w64-i686.cmake -DCMAKE_CXX_FLAGS=-Werror
cmake --build "$build-i686" -j "$jobs" --target corvalen-cli corvalen

echo "-- 64-bit Windows: build"
configure "$build" mingw-w64-x86_64.cmake -DCORVALEN_I686_BUILD="$build-i686"
cmake --build "$build" -j "$jobs"

echo "-- 64-bit Windows: tests under wine"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    LC_ALL=C.UTF-8 wineboot -i >"$build/wineboot.log" 2>&1 ||
        { cat "$build/wineboot.log"; exit 1; }
fi
# One wine server and wine's own services for the whole run, started before the tests and away
# from their output: a test whose program started them would otherwise wait until they end.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
LC_ALL=C.UTF-8 wineboot >>"$build/wineboot.log" 2>&1
setup_window_prefix
# On a busy machine wine now and then fails to start a program at all (it ends at once, having
# printed nothing): such a test is run once more.
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2

# The 32-bit tests where wine can run 32-bit programs (Debian's wine32 and a kernel that runs
# them); otherwise one line says so. (Where it cannot, wine still ends with 0: what the program
# prints tells.)
if wine "$build-i686/src/cli/corvalen-cli.exe" --version 2>/dev/null | grep -q '^corvalen-cli '; then
    echo "-- 32-bit Windows: tests under wine"
    cmake --build "$build-i686" -j "$jobs"
    ctest --test-dir "$build-i686" -j "$jobs" --output-on-failure --timeout 300 \
        --repeat until-pass:2
else
    echo "-- 32-bit Windows: built and their imports checked, not run: this wine cannot run 32-bit programs"
fi
