#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks included)
# and runs the whole test suite. Extra arguments go to CMake's configure step,
# e.g. scripts/test.sh -DVESPERON_SANITIZE=ON with BUILD_DIR=build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
