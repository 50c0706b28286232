#!/usr/bin/env bash
# Runs a test program inside a private D-Bus session that holds an unlocked
# gnome-keyring, so that the desktop's secret store is really reached without
# touching the user's own keyring (HOME and the XDG folders are the test's).
set -u
exec dbus-run-session -- bash -c '
  if ! printf vesperon-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; then
    echo "with-keyring: gnome-keyring-daemon did not start" >&2
  fi
  exec "$@"' with-keyring "$@"
