#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session that holds an unlocked
# gnome-keyring, so that the desktop's secret store is really reached without
# touching the user's own keyring (HOME and the XDG folders are the test's).
# Without dbus-run-session or gnome-keyring-daemon the program runs with no
# session bus at all (never the user's own), so that it skips, and
# VESPERON_KEYRING_MISSING names what is not installed.
set -u
for program in dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$program" >/dev/null 2>&1; then
    export VESPERON_KEYRING_MISSING="$program is not installed"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/vesperon-no-session-bus"
    exec "$@"
  fi
done
exec dbus-run-session -- bash -c '
  if ! printf vesperon-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "with-keyring: gnome-keyring-daemon did not start" >&2
  fi
  exec "$@"' with-keyring "$@"
