#!/usr/bin/env bash
# The live controller is one face for the rest of the program: commands in,
# published values out, and its signals. The parts it is composed of (the
# editing session, media on air, clock and notice, output roles …) stay inside
# the live kit, so that a part can change its shape without a window, a card
# or the phone remote having to follow. Only src/LiveKit and its own tests
# (tests/LiveKit) may include LiveParts.h or reach a part through a controller.
# This check fails on any other file that does.
set -euo pipefail
cd "$(dirname "$0")/.."
parts='editing|edits|runningOrder|media|clockAndNotice|captureAndPage|outputOptions|roles|crossfade|slideTemplate|thumbnails|caption|captions|preService|editingSlide|publisher'
# A receiver that names the controller (live, m_live, liveController,
# live()) followed by a part accessor; a part reached through a fixture of the
# live kit's tests (rig.editing()) counts as well.
reach="(\\b(live|m_live|liveController|live\\(\\))(\\.|->)|\\brig\\.)(${parts})\\(\\)"
roots=("$@")
[ ${#roots[@]} -gt 0 ] || roots=(src tests)
outside=$(find "${roots[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | grep -vE '^(src|tests)/LiveKit/' || true)
found=""
if [ -n "$outside" ]; then
  # shellcheck disable=SC2086
  found=$(grep -nE "LiveParts|${reach}" $outside || true)
fi
if [ -n "$found" ]; then
  echo "check-live-face: a part of the live controller reached from outside the live kit; use the controller's own face:"
  echo "$found"
  exit 1
fi
echo "check-live-face: the live controller's parts stay inside the live kit"
