#!/usr/bin/env bash
# Sets up, builds and starts Corvalen.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVALEN_BUILD_TESTS=OFF
cmake --build "$root/build"
if [ -x "$root/build/src/corvalen" ]; then
    exec "$root/build/src/corvalen" "$@"
else
    exec "$root/build/src/cli/corvalen-cli" --help
fi
