#!/usr/bin/env bash
# The window's figures on Windows, under wine without a display (run it after
# scripts/test-windows.sh, whose build folder and wine prefix it uses):
#   - start-up of corvalen.exe until its window is drawn, beside an empty Win32 window, in the
#     same run (the median of CORVALEN_BENCH_RUNS starts of each, alternating), at each system
#     density of CORVALEN_BENCH_DPI (pixels per inch; default "96 192": 100 % and 200 %);
#   - read, decode and encode of a 1 MB form file in the window, each beside WM_SETTEXT of the
#     same text (CORVALEN_BENCH_MB for another size).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${CORVALEN_WINDOWS_BUILD:-$root/build-windows}"
runs="${CORVALEN_BENCH_RUNS:-15}"

unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$build/wine-prefix"
export LC_ALL=C.UTF-8

cmake -S "$root" -B "$build" -DCORVALEN_WIN32_BENCH=ON >/dev/null
cmake --build "$build" -j "${CORVALEN_JOBS:-$(nproc)}" \
    --target corvalen_startup_probe minimal_window_probe bench_window_win32

# One wine server for the whole run, started first so that no start-up pays for it.
wineserver -k >/dev/null 2>&1 || true
wineserver -p >/dev/null 2>&1 </dev/null
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine "$build/tests/minimal_window_probe.exe" >/dev/null 2>&1 || true

milliseconds() {  # milliseconds <program>: from starting it under wine until it ended
    local start end
    start=$(date +%s%N)
    wine "$1" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}

# startup <pixels per inch>: the medians at that system density (the prefix's LogPixels, put
# back to 96 afterwards).
startup() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    local corvalen=() minimal=()
    for ((i = 0; i < runs; i++)); do
        minimal+=("$(milliseconds "$build/tests/minimal_window_probe.exe")")
        corvalen+=("$(milliseconds "$build/tests/corvalen_startup_probe.exe")")
    done
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
    python3 - "$1" "${#minimal[@]}" "${minimal[@]}" "${corvalen[@]}" <<'PY'
import statistics, sys
dpi, n = sys.argv[1], int(sys.argv[2])
minimal = [int(v) for v in sys.argv[3:3 + n]]
corvalen = [int(v) for v in sys.argv[3 + n:]]
m, c = statistics.median(minimal), statistics.median(corvalen)
print(f"start-up at {dpi} dpi: corvalen.exe {c:.0f} ms   empty window {m:.0f} ms"
      f"   ratio {c / m:.2f}   (medians of {n} starts each)")
PY
}
for dpi in ${CORVALEN_BENCH_DPI:-96 192}; do
    startup "$dpi"
done

wine "$build/tests/bench_window_win32.exe"
