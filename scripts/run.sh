#!/usr/bin/env bash
# Installs what is missing, builds Vesperon and starts it.
#
# The program is built as it ships: without the tests, the benchmarks and the
# automation hook that only test builds carry, and with only the packages
# that building and running it need (deps.sh --run: no test tools). It gets a
# build folder of its own (build-run), so that it never picks up the hook
# from a test build's cache in build/.
#
# A start with nothing changed costs a package query and Ninja's check, well
# under a second: the build is configured only once, and Ninja configures it
# again by itself when a CMake file changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --run
if [ ! -f build-run/build.ninja ]; then
  cmake -S . -B build-run -G Ninja -DVESPERON_BUILD_TESTS=OFF -DVESPERON_BUILD_BENCH=OFF -DVESPERON_AUTOMATION=OFF
fi
cmake --build build-run --target vesperon
exec ./build-run/src/Vesperon/vesperon "$@"
