#!/usr/bin/env bash
# Starts a real X server (Xorg with the dummy video driver) with three
# 1920 x 1080 displays side by side, as a church computer has them: the
# operator's at 0,0, the projector's at 1920,0 and the stage monitor's at
# 3840,0. Xvfb gives Qt one screen however many it has; the dummy driver's
# outputs are separate screens to Qt, each with its own root-window area that
# a test can grab as a person would see it.
#
#   source xorg-displays.sh; xorg_displays_start FOLDER [COUNT]
#
# On success DISPLAY names the server and XORG_DISPLAYS_PID its process;
# xorg_displays_stop ends it. On failure (no Xorg, not allowed to start one)
# it answers non-zero and says why on standard error, so that the caller can
# fall back to what it has.

xorg_displays_start() {
  local folder=$1
  local count=${2:-3}
  if ! command -v Xorg >/dev/null 2>&1 || ! command -v xrandr >/dev/null 2>&1; then
    echo "xorg-displays: Xorg or xrandr is missing (scripts/deps.sh installs them)" >&2
    return 1
  fi
  if [ ! -e /usr/lib/xorg/modules/drivers/dummy_drv.so ]; then
    echo "xorg-displays: the dummy video driver is missing (xserver-xorg-video-dummy)" >&2
    return 1
  fi
  mkdir -p "$folder"
  local width=$((1920 * count))
  cat >"$folder/xorg.conf" <<EOF
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
    Virtual $width 1080
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
EOF
  # -displayfd: the server takes the first free display number and writes it
  # here, so that tests running side by side never meet on one display.
  local number_file="$folder/display-number"
  : >"$number_file"
  Xorg -displayfd 3 -config "$folder/xorg.conf" -noreset -nolisten tcp -novtswitch -sharevts \
    -logfile "$folder/xorg.log" 3>"$number_file" >"$folder/xorg.out" 2>&1 &
  XORG_DISPLAYS_PID=$!
  local waited=0
  while [ ! -s "$number_file" ]; do
    if ! kill -0 "$XORG_DISPLAYS_PID" 2>/dev/null || [ $waited -ge 200 ]; then
      echo "xorg-displays: Xorg did not start:" >&2
      tail -n 5 "$folder/xorg.out" >&2
      xorg_displays_stop
      return 1
    fi
    sleep 0.05
    waited=$((waited + 1))
  done
  export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
  local i
  xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 || return 1
  for ((i = 1; i < count; i++)); do
    xrandr --addmode "DUMMY$i" 1920x1080 && xrandr --output "DUMMY$i" --mode 1920x1080 --pos "$((1920 * i))x0" ||
      { echo "xorg-displays: display $i could not be added" >&2; xorg_displays_stop; return 1; }
  done
  return 0
}

xorg_displays_stop() {
  if [ -n "${XORG_DISPLAYS_PID:-}" ]; then
    kill "$XORG_DISPLAYS_PID" 2>/dev/null
    wait "$XORG_DISPLAYS_PID" 2>/dev/null
    XORG_DISPLAYS_PID=
  fi
}
