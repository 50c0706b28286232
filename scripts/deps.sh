#!/usr/bin/env bash
# Installs the Debian packages Vesperon needs. Packages that are already
# installed are skipped, so running it again is cheap. When another package
# manager holds the lock (an unattended upgrade, a second install), it waits
# for it instead of failing.
#
#   bash scripts/deps.sh               build, run and test (scripts/test.sh)
#   bash scripts/deps.sh --run         only what building and running the shipped
#                                      program needs (scripts/run.sh): no test
#                                      tools, no npm, no browser, no X servers
#   bash scripts/deps.sh --list [--run]  print the package list, one a line (the
#                                      package guard, scripts/check-packages.sh,
#                                      reads both lists)
set -euo pipefail

# What building and running the shipped program needs.
run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-webengine-dev qt6-pdf-dev qt6-svg-dev
  qtkeychain-qt6-dev libqrencode-dev libpugixml-dev libavformat-dev
  libfontconfig-dev libxcb1-dev libtag1-dev fonts-noto-cjk
  # Window capture reads the window through X's Composite extension.
  libxcb-composite0-dev libxcb-composite0
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # qtkeychain reaches the Secret Service through libsecret, which it loads at run time.
  libsecret-1-0 gnome-keyring dbus
  qt6-declarative-dev qml6-module-qtquick qml6-module-qtmultimedia libgl1-mesa-dri
  # QtQuick imports QtQml.WorkerScript, but no package depends on its module:
  # without it no Qt Quick component of the output views can be made.
  qml6-module-qtqml-workerscript
  # GStreamer's headers: the players' gated file source builds on its base
  # classes (pkg-config gstreamer-base-1.0, in libgstreamer1.0-dev).
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  # Keynote and PowerPoint decks are turned into PDF by LibreOffice Impress run
  # headless; the variant without a desktop front end is about a third of the size.
  libreoffice-impress-nogui
  # LibreOffice asks paperconf for the paper size while it converts.
  libpaper-utils libpaper1
  # The owner check that ends volunteer mode asks PAM.
  libpam0g-dev
  # Qt's own dialogs in Korean (qtbase_ko), and the icon theme the control
  # window's theme icons come from where the desktop has none.
  qt6-translations-l10n adwaita-icon-theme
)

# What only the tests, the sanitizer build, the format check and the
# benchmarks need, on top of the above.
test_packages=(
  clang-14 libclang-rt-14-dev clang-format-14 libbenchmark-dev
  xvfb xauth
  # Test clips are made at test time with gst-launch-1.0.
  gstreamer1.0-tools
  # GStreamer's newer HLS and DASH demuxers: with them a player that let the
  # decoder plug what it likes would fetch a playlist's segments, so the
  # players' test proves that none can (the program plugs none of them).
  gstreamer1.0-plugins-bad
  # What an output shows is judged on a real X server with three displays:
  # Xorg with the dummy video driver, its outputs placed with xrandr.
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  # The projector is read back from outside, off the X server's screen
  # (XShmGetImage), by the real-X walks of the output host.
  libx11-dev libxext-dev
  # The phone remote sheet's test reads its QR code back with zbarimg.
  zbar-tools
  # The deck converter's test packs a PowerPoint deck of its own with zip.
  zip
  # The owner check's test runs PAM under pam_wrapper's pam_matrix.
  libpam-wrapper
  # The output host's test of a nearly full /dev/shm starts the host in a
  # mount namespace of its own (unshare) over a small tmpfs (mount).
  util-linux mount
  # The phone pages' test drives headless Chromium with npm's puppeteer-core,
  # installed below into the script's own folder. Chromium's font fallback
  # takes faces of fonts-dejavu-extra where a machine has it.
  chromium nodejs fonts-dejavu-extra
)

run_only=0
list=0
for argument in "$@"; do
  case $argument in
    --run) run_only=1 ;;
    --list) list=1 ;;
    *) echo "deps: unknown argument $argument" >&2; exit 1 ;;
  esac
done
packages=("${run_packages[@]}")
[ "$run_only" = 1 ] || packages+=("${test_packages[@]}")

if [ "$list" = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# One query for the whole list: a query per package costs a second at every start.
mapfile -t missing < <(
  dpkg-query -W -f='${Package}\t${Status}\n' "${packages[@]}" 2>/dev/null |
    awk -F'\t' -v wanted="${packages[*]}" '$2 ~ /install ok installed$/ { ok[$1] = 1 }
      END { n = split(wanted, all, " "); for (i = 1; i <= n; i++) if (!(all[i] in ok)) print all[i] }'
)
# Debian keeps npm apart from nodejs (a Node.js from elsewhere brings its own):
# the browser test's packages need one.
if [ "$run_only" = 0 ] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

# The npm packages of the browser test, from its lock file, into a
# node_modules beside it that git ignores; again only when the lock changed.
npm_packages() {
  [ "$run_only" = 0 ] || return 0
  local folder
  folder="$(dirname "$0")/../tests/RemoteKit/browser"
  if ! cmp -s "$folder/package-lock.json" "$folder/node_modules/.deps-lock.json"; then
    npm ci --prefix "$folder" --no-audit --no-fund --loglevel=error
    cp "$folder/package-lock.json" "$folder/node_modules/.deps-lock.json"
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#packages[@]} packages are installed."
  npm_packages
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
elif command -v sudo >/dev/null 2>&1; then
  sudo_cmd=(sudo)
else
  echo "deps: these packages are missing: ${missing[*]}" >&2
  echo "deps: installing them needs root. Run this script as root or install sudo." >&2
  exit 1
fi

# apt waits for dpkg's lock by itself when told how long; the lock of the
# package lists (apt-get update) it does not always wait for, so a run that
# still finds a lock taken is tried again until the wait is over.
lock_wait=${DEPS_LOCK_WAIT:-900}
apt_get() {
  local waited=0 log
  log=$(mktemp)
  while true; do
    if "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>"$log"; then
      cat "$log" >&2
      rm -f "$log"
      return 0
    fi
    if ! grep -qiE 'could not get lock|unable to (acquire|lock)' "$log" || [ "$waited" -ge "$lock_wait" ]; then
      cat "$log" >&2
      rm -f "$log"
      return 1
    fi
    echo "deps: another package manager is running; waiting for its lock" >&2
    sleep 5
    waited=$((waited + 5))
  done
}

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt_get update -qq
apt_get install -y -qq "${missing[@]}"
npm_packages
