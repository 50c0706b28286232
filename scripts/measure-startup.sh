#!/usr/bin/env bash
# Start-up to the first painted control window on an X11 desktop (Xvfb), with
# a song library of real song files: the wall-clock time from launching the
# program to the control window's first paint reaching the screen, as the
# program's start-up probe records it (VESPERON_STARTUP_PROBE).
#
#   bash scripts/measure-startup.sh [runs] [songs]      (defaults: 7 runs, 3000 songs)
#
# The songs are copies of the ProPresenter 6 and 7 documents of the song
# corpus (VESPERON_CORPUS_DIR, default ../shared/corpus) when it is there, and
# of the repository's own well-formed song files (fuzz/seeds) when it is not.
# BUILD_DIR names the build (default: build); LOG_DIR, when set, keeps each
# run's log there (runN.log: the start-up steps' durations and the longer
# waits, stamped with the time since launch). Every run has a home of its own
# making, kept between runs as a user's is, so the first run is a first start
# and the others are ordinary starts. Prints each run and the median of the
# runs after the first; with each run, the longest time input waited on the
# main thread during the few seconds after the paint, when start-up runs, and
# the median of those waits too.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-7}
songs=${2:-3000}
build_dir=${BUILD_DIR:-build}
program=$(realpath "$build_dir/src/Vesperon/vesperon")
corpus=$(realpath -m "${VESPERON_CORPUS_DIR:-../shared/corpus}")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{home,data,config,cache,runtime}
chmod 700 "$scratch/runtime"
# The songs folder the program reads: "곡" in its media root, which lies in
# the user's videos folder (pinned here, as a desktop's user-dirs.dirs would).
mkdir -p "$scratch/home/Videos"
echo 'XDG_VIDEOS_DIR="$HOME/Videos"' >"$scratch/config/user-dirs.dirs"
library="$scratch/home/Videos/Vesperon 미디어/곡"
mkdir -p "$library"

sources=()
if [ -d "$corpus/pro6" ] || [ -d "$corpus/pro7" ]; then
  mapfile -t sources < <(find "$corpus/pro6" "$corpus/pro7" -type f -size +0 \( -name '*.pro6' -o -name '*.pro' \) 2>/dev/null | sort)
fi
if [ "${#sources[@]}" -eq 0 ]; then
  echo "measure-startup: no song corpus at $corpus; using the song files in fuzz/seeds" >&2
  mapfile -t sources < <(find fuzz/seeds/Pro6Importer fuzz/seeds/Pro7Importer fuzz/seeds/SongCodec -type f -size +0 \
    \( -name '*.pro6' -o -name '*.pro' -o -name '*.vesperon' \) | sort)
fi
if [ "${#sources[@]}" -eq 0 ]; then
  echo "measure-startup: no song files to measure with" >&2
  exit 1
fi
for ((i = 0; i < songs; i++)); do
  source=${sources[i % ${#sources[@]}]}
  name=$(basename "$source")
  cp "$source" "$library/${name%.*} $i.${name##*.}"
done

cat >"$scratch/runs.sh" <<'INNER'
set -euo pipefail
probe="$SCRATCH/probe"
# Log lines stamped with the seconds since launch, so that a wait can be laid
# beside the steps that ran then.
pattern=${QT_MESSAGE_PATTERN:-}
[ -n "$pattern" ] || pattern='%{time process} %{category}: %{message}'
for ((run = 1; run <= RUNS; run++)); do
  rm -f "$probe"
  started=$(date +%s%3N)
  QT_MESSAGE_PATTERN="$pattern" VESPERON_STARTUP_PROBE="$probe" "$PROGRAM" >"$SCRATCH/run$run.log" 2>&1 &
  pid=$!
  for ((wait = 0; wait < 600; wait++)); do
    [ -s "$probe" ] && break
    sleep 0.1
  done
  if [ -s "$probe" ]; then
    painted=$(head -n 1 "$probe")
    # Then the longest wait for input during start-up, after the paint.
    for ((wait = 0; wait < 100; wait++)); do
      grep -q '^stall ' "$probe" && break
      sleep 0.1
    done
    stall=$(sed -n 's/^stall //p' "$probe")
    echo "run $run: $((painted - started)) ms, then input waited up to ${stall:-?} ms"
  else
    echo "run $run: no paint within 60 s"
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$LOG_DIR" ]; then cp "$SCRATCH/run$run.log" "$LOG_DIR/run$run.log"; fi
done
INNER

export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=xcb
if [ -n "${LOG_DIR:-}" ]; then
  mkdir -p "$LOG_DIR"
  LOG_DIR=$(realpath "$LOG_DIR")
fi
export SCRATCH="$scratch" PROGRAM="$program" RUNS="$runs" LOG_DIR="${LOG_DIR:-}"
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$scratch/runs.sh" | tee "$scratch/results"
sed -n '2,$p' "$scratch/results" | grep -o 'run [0-9]*: [0-9]* ms' | grep -o '[0-9]* ms' | sort -n | awk '{ v[NR] = $1 } END { if (NR) print "median of runs 2-" NR + 1 ": " v[int((NR + 1) / 2)] " ms" }'
sed -n '2,$p' "$scratch/results" | grep -o 'waited up to [0-9]* ms' | grep -o '[0-9]* ms' | sort -n | awk '{ v[NR] = $1 } END { if (NR) print "median wait of runs 2-" NR + 1 ": " v[int((NR + 1) / 2)] " ms" }'
