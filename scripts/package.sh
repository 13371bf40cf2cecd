#!/usr/bin/env bash
# Makes every package into dist/: the Debian packages corvalen-cli and corvalen from build/
# (configured as the test command configures it), and the Windows zips and installers (.msi) for
# 64-bit and 32-bit Windows from build-windows/ and build-windows-i686/, the Windows step's builds: where they do
# not exist yet, that step (scripts/test-windows.sh) makes and tests them first. Existing builds
# are reused; only the programs are built again. The author's contact address, which the window's
# contact command writes to and the packages name, comes from CORVALEN_CONTACT_ADDRESS:
#     CORVALEN_CONTACT_ADDRESS=author@example.com bash scripts/package.sh
# Without it the packages are made, and the window says that it has no contact address.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
dist="$root/dist"
windows="${CORVALEN_WINDOWS_BUILD:-$root/build-windows}"
bash "$root/scripts/setup.sh"

address="${CORVALEN_CONTACT_ADDRESS:-}"

# package <build folder>: sets the contact address, builds the programs, runs CPack in the build
# folder, copies the packages it made to dist/.
package() {
    cmake -S "$root" -B "$1" -DCORVALEN_CONTACT_ADDRESS="$address" >/dev/null
    cmake --build "$1" -j "$jobs" --target programs
    rm -rf "$1/cpack"
    cpack --config "$1/CPackConfig.cmake" -B "$1/cpack" >"$1/cpack.log" 2>&1 ||
        { cat "$1/cpack.log"; exit 1; }
    find "$1/cpack" -maxdepth 1 \( -name '*.deb' -o -name '*.zip' \) -exec cp {} "$dist/" \;
    # A Windows build's installer, made with the programs.
    find "$1" -maxdepth 1 -name '*.msi' -exec cp {} "$dist/" \;
}

rm -rf "$dist"
mkdir -p "$dist"

echo "== Debian packages"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
package "$root/build"

if [ ! -f "$windows/CMakeCache.txt" ] || [ ! -f "$windows-i686/CMakeCache.txt" ]; then
    echo "== Windows builds, made and tested by the Windows step"
    bash "$root/scripts/test-windows.sh"
fi
for build in "$windows" "$windows-i686"; do
    echo "== Windows zip and installer: $(basename "$build")"
    package "$build"
done

echo "== dist/"
ls -l "$dist"
