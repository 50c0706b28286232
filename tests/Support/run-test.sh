#!/usr/bin/env bash
# Runs one test program headless, with HOME and the XDG folders in a fresh
# temporary folder, so that no test ever touches the real user's files.
set -u
# Harmless in a plain build; a sanitizer build needs them.
source "$(dirname "${BASH_SOURCE[0]}")/sanitizer-options.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export LC_ALL=C.UTF-8
# A hung test function is stopped by QtTest before CTest kills the program, so
# that the log shows QtTest's stack trace of every thread.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-240000}"
# A test that needs a real X server with OpenGL (Mesa's llvmpipe) asks for one
# through the environment of its CTest entry; every other test runs offscreen.
if [ "${VESPERON_TEST_DISPLAY:-}" = "xvfb" ]; then
  export QT_QPA_PLATFORM=xcb
  xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  exit $?
fi
export QT_QPA_PLATFORM=offscreen
"$@"
