#!/usr/bin/env bash
# Installs what is missing, builds Vesperon and starts it.
#
# The program is built as it ships: without the tests, the benchmarks and the
# automation hook that only test builds carry. It gets a build folder of its
# own (build-run), so that it never picks up the hook from a test build's
# cache in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-run -G Ninja -DVESPERON_BUILD_TESTS=OFF -DVESPERON_BUILD_BENCH=OFF -DVESPERON_AUTOMATION=OFF
cmake --build build-run --target vesperon
exec ./build-run/src/Vesperon/vesperon "$@"
