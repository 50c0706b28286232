#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks included)
# and runs the whole test suite. Extra arguments go to CMake's configure step,
# e.g. scripts/test.sh -DVESPERON_SANITIZE=ON with BUILD_DIR=build-asan.
#
# scripts/test.sh --ci is the whole CI run (.ci/run calls it):
#   1. g++, warnings as errors: build everything and run the suite (build-ci-gcc);
#      The package guard (scripts/check-packages.sh) checks the files this
#      run's processes loaded against scripts/deps.sh;
#   2. clang with AddressSanitizer and UndefinedBehaviorSanitizer: build the
#      tests and the fuzz targets and run the suite, which includes a short
#      smoke run of every fuzz target on its seeds (build-ci-clang).
#
# Every test program links the whole application: a static debug build of the
# suite takes about 9 GB, and both CI builds together filled a CI disk. So the
# sanitizer build and the plain test build use shared modules (one copy of the
# application instead of one per program), the sanitizer build keeps line
# tables only, and the g++ CI build stays static, like the shipped program,
# without debug information.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

jobs=$(nproc)

build_and_test() {
  local build_dir=$1
  shift
  cmake -S . -B "$build_dir" -G Ninja "$@"
  cmake --build "$build_dir"
  ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
}

if [ "${1:-}" = "--ci" ]; then
  shift
  started=$SECONDS
  # The suite's own run records what it loads, so the guard costs no run of its own.
  loaded="$PWD/build-ci-gcc/loaded-files"
  rm -rf "$loaded"
  mkdir -p "$loaded"
  export VESPERON_LOADED_FILES_DIR="$loaded"
  export VESPERON_LOADED_FILES_RECORDER="$PWD/build-ci-gcc/tests/Support/libvesperon_loaded_files.so"
  build_and_test build-ci-gcc -DCMAKE_CXX_COMPILER=g++ -DVESPERON_WERROR=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" "$@"
  unset VESPERON_LOADED_FILES_DIR VESPERON_LOADED_FILES_RECORDER
  echo "ci: g++ build and tests took $((SECONDS - started)) s"
  bash scripts/check-packages.sh "$loaded"
  build_and_test build-ci-clang -DCMAKE_CXX_COMPILER=clang++-14 -DVESPERON_FUZZ=ON -DVESPERON_BUILD_BENCH=OFF \
    -DVESPERON_SHARED_MODULES=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG -gline-tables-only" "$@"
  echo "ci: all done in $((SECONDS - started)) s"
  exit 0
fi

build_and_test "${BUILD_DIR:-build}" -DVESPERON_SHARED_MODULES=ON "$@"
