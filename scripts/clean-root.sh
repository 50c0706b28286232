#!/usr/bin/env bash
# Runs the README's commands on a Debian 12 that has nothing but its base
# system: a root made with debootstrap from this machine's own package
# sources, a fresh clone of this checkout inside it, each command run there
# in a chroot as root. A machine that already has the tools (a Node.js from
# elsewhere that brings npm, a compiler, Qt) hides what a new laptop lacks;
# this does not. Reports every package each command had to install.
#
#   sudo bash scripts/clean-root.sh run     scripts/run.sh: builds and starts the
#                                           program (offscreen), which must still be
#                                           running after a while
#   sudo bash scripts/clean-root.sh test    scripts/test.sh: builds everything and
#                                           passes the whole suite
#   sudo bash scripts/clean-root.sh ci      .ci/run: the format and pool checks and both
#                                           CI builds with their suites
#   sudo bash scripts/clean-root.sh run test   several, one after the other, in one root
#
# The base root is made once and kept as a tar file in CLEAN_ROOT_CACHE
# (default /var/cache/vesperon-clean-root); every run starts from a fresh copy
# of it in CLEAN_ROOT_DIR (default a new folder under /var/tmp), removed at the
# end unless CLEAN_ROOT_KEEP=1. Needs about 6 GB for the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD

if [ "$(id -u)" -ne 0 ]; then
  echo "clean-root: debootstrap and chroot need root; run it with sudo." >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  sed -n '2,20p' "$0" >&2
  exit 1
fi
for command in "$@"; do
  case $command in run | test | ci) ;; *)
    echo "clean-root: unknown command '$command' (run, test, ci)" >&2
    exit 1
    ;;
  esac
done

suite=bookworm
cache=${CLEAN_ROOT_CACHE:-/var/cache/vesperon-clean-root}
base="$cache/$suite-base.tar"

# The mirror this machine installs from (deb822 sources first, then the
# one-line form), so the root gets what this machine would get.
mirror=$(
  {
    awk '/^URIs:/ { uri = $2 } /^Suites:/ && / '"$suite"'( |$)/ && uri !~ /security/ { print uri; exit }' \
      /etc/apt/sources.list.d/*.sources 2>/dev/null || true
    awk '$1 == "deb" && $3 == "'"$suite"'" { print $2; exit }' /etc/apt/sources.list 2>/dev/null
  } | head -n1 || true
)
mirror=${mirror:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security

if ! command -v debootstrap >/dev/null 2>&1; then
  echo "clean-root: installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
fi

if [ ! -f "$base" ]; then
  echo "clean-root: making a Debian 12 base root from $mirror (once, kept in $base)"
  mkdir -p "$cache"
  staging=$(mktemp -d /var/tmp/vesperon-base.XXXXXX)
  debootstrap "$suite" "$staging" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log" >&2; rm -rf "$staging"; exit 1; }
  cat >"$staging/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
  tar -C "$staging" -cf "$base.part" .
  mv "$base.part" "$base"
  rm -rf "$staging"
fi

root=${CLEAN_ROOT_DIR:-$(mktemp -d /var/tmp/vesperon-clean-root.XXXXXX)}
mounted=()
finish() {
  local status=$?
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[$i]}" 2>/dev/null || true
  done
  if [ "${CLEAN_ROOT_KEEP:-0}" = 1 ]; then
    echo "clean-root: the root is kept in $root"
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap finish EXIT
mkdir -p "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# Certificate authorities this machine adds to its own trust (a proxy that
# inspects TLS, say) are trusted in the root too, once its ca-certificates is
# installed; Node.js reads them through NODE_EXTRA_CA_CERTS where the machine
# sets it. A laptop on an ordinary network needs neither.
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

mount_in() {
  mkdir -p "$root$2"
  mount "${@:3}" "$1" "$root$2"
  mounted+=("$root$2")
}
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
mount_in shm /dev/shm -t tmpfs -o mode=1777
mount_in tmp /tmp -t tmpfs -o mode=1777

# The checkout as CI sees it: a clone of what is committed, nothing else.
git clone -q "$checkout" "$root/src/vesperon"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 ${NODE_EXTRA_CA_CERTS:+NODE_EXTRA_CA_CERTS=$NODE_EXTRA_CA_CERTS} \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
installed() {
  in_root dpkg-query -W -f='${Package}\n' | sort
}

failed=0
for command in "$@"; do
  installed >"$root/.before"
  started=$SECONDS
  log="$root/.$command.log"
  echo "clean-root: $command (log: $log while it runs)"
  case $command in
    run)
      # The program stays up until it is quit: it counts as started when it
      # still runs a while after the build, with nothing printed that failed.
      in_root sh -c 'cd /src/vesperon && QT_QPA_PLATFORM=offscreen exec bash scripts/run.sh' >"$log" 2>&1 &
      runner=$!
      status=1
      while kill -0 "$runner" 2>/dev/null; do
        if pgrep -f "build-run/src/Vesperon/vesperon( |$)" >/dev/null; then
          sleep 20
          if kill -0 "$runner" 2>/dev/null; then
            status=0
            echo "clean-root: run: the program started and was still running 20 s later"
          fi
          break
        fi
        sleep 2
      done
      pkill -TERM -f "build-run/src/Vesperon/vesperon" 2>/dev/null || true
      wait "$runner" 2>/dev/null || true
      ;;
    test)
      status=0
      in_root sh -c 'cd /src/vesperon && exec bash scripts/test.sh' >"$log" 2>&1 || status=$?
      ;;
    ci)
      status=0
      in_root sh -c 'cd /src/vesperon && exec bash .ci/run' >"$log" 2>&1 || status=$?
      ;;
  esac
  installed >"$root/.after"
  mapfile -t added < <(comm -13 "$root/.before" "$root/.after")
  echo "clean-root: $command installed ${#added[@]} packages in $((SECONDS - started)) s:"
  printf '%s\n' "${added[@]}" | fmt -w 100 | sed 's/^/    /'
  if [ "$status" -ne 0 ]; then
    echo "clean-root: $command FAILED (exit $status); the end of its log:" >&2
    tail -40 "$log" >&2
    failed=1
  else
    echo "clean-root: $command passed; the end of its log:"
    tail -5 "$log" | sed 's/^/    /'
  fi
  cp "$log" "/var/tmp/vesperon-clean-root-$command.log"
done
exit "$failed"
