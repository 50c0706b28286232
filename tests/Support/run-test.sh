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
# The program logs into a file under the state folder and shows only critical
# lines on its terminal; tests read a child's diagnostics from its standard
# error, so there it keeps writing everything.
export XDG_STATE_HOME="$scratch/state"
export VESPERON_LOG_STDERR=1
# A hung test function is stopped by QtTest before CTest kills the program, so
# that the log shows QtTest's stack trace of every thread.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-240000}"
# A test that needs a real X server with OpenGL (Mesa's llvmpipe) asks for one
# through the environment of its CTest entry; every other test runs offscreen.
# The package guard (scripts/check-packages.sh) records the files that the
# test and everything it starts really load.
preload=${LD_PRELOAD:-}
if [ -n "${VESPERON_LOADED_FILES_DIR:-}" ] && [ -n "${VESPERON_LOADED_FILES_RECORDER:-}" ]; then
  preload="$VESPERON_LOADED_FILES_RECORDER${preload:+ $preload}"
fi
# A test that judges what an output shows asks for the real X server with
# three displays (VESPERON_TEST_DISPLAY=xorg); where none can start, it runs
# offscreen and is told why through VESPERON_REAL_X_UNAVAILABLE.
if [ "${VESPERON_TEST_DISPLAY:-}" = "xorg" ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/xorg-displays.sh"
  if xorg_displays_start "$scratch/xorg" 3 2>"$scratch/xorg-failure"; then
    trap 'xorg_displays_stop; rm -rf "$scratch"' EXIT
  else
    export VESPERON_REAL_X_UNAVAILABLE="$(tr '\n' ' ' <"$scratch/xorg-failure")"
    VESPERON_TEST_DISPLAY=
  fi
fi
run() {
  if [ "${VESPERON_TEST_DISPLAY:-}" = "xorg" ]; then
    LD_PRELOAD="$preload" QT_QPA_PLATFORM=xcb "$@"
  elif [ "${VESPERON_TEST_DISPLAY:-}" = "xvfb" ]; then
    LD_PRELOAD="$preload" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  else
    LD_PRELOAD="$preload" QT_QPA_PLATFORM=offscreen "$@"
  fi
}
# LeakSanitizer's leak check at exit stops every thread through a tracer of its
# own, which on a loaded machine sometimes crashes while the program's
# GStreamer and render threads are ending ("Tracer caught signal 11"). That is
# a failure of the checker, not a finding: the program runs once more. A leak
# it finds, or any other failure, fails at once.
log="$scratch/output.log"
run "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer has encountered a fatal error" "$log" \
    && ! grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log"; then
  echo "run-test: LeakSanitizer's tracer failed at exit; running the program once more" >&2
  run "$@"
  status=$?
fi
exit "$status"
