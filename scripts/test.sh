#!/usr/bin/env bash
# Sets up, builds and runs every test: under AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzzers for a bounded time, the Windows build under wine, and last the normal build,
# whose CTest summary ends the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/setup.sh"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# With a contact address (of a domain reserved for tests), so that the window's tests take the
# mail link's path here; the other builds have none and take the other.
# Line tables are all the debug information a report needs, and cost far less to build.
cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1" -DCORVALEN_SANITIZE=ON \
    -DCORVALEN_CONTACT_ADDRESS=author@corvalen.test
cmake --build "$root/build-sanitize" -j "$jobs"
ctest --test-dir "$root/build-sanitize" -j "$jobs" --output-on-failure -LE slow

echo "== Fuzzers"
# Half a minute each, which keeps the whole run well inside CI's time on two cores; a longer
# fuzzing session is a matter of -DCORVALEN_FUZZ_SECONDS.
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCORVALEN_BUILD_GUI=OFF -DCORVALEN_BUILD_TESTS=ON -DCORVALEN_BUILD_FUZZ=ON \
    -DCORVALEN_FUZZ_SECONDS=30
cmake --build "$root/build-fuzz" -j "$jobs" --target fuzzers
ctest --test-dir "$root/build-fuzz" -L fuzz -j 2 --output-on-failure

if [ -f "$root/scripts/test-windows.sh" ]; then
    echo "== Windows build under wine"
    bash "$root/scripts/test-windows.sh"
fi

echo "== Tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure
