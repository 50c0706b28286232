#!/usr/bin/env bash
# Qt's raster painter splits large fills into jobs on Qt's global thread pool
# and waits for them on the painting thread. A job of ours on that pool holds
# up painting for as long as it runs, so the program's own work goes to its
# own pools (Platform/Processes/ProcessPools). This check fails on a use of the global
# pool in src/, and on a QtConcurrent::run whose first argument names no pool.
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(grep -rnE --include='*.cpp' --include='*.h' 'QThreadPool::globalInstance|QtConcurrent::run\(' "${1:-src}" |
  grep -vE 'QtConcurrent::run\([^,]*[Pp]ool[^,]*,' || true)
if [ -n "$found" ]; then
  echo "check-pools: work started on Qt's global thread pool; use a pool from Platform/Processes/ProcessPools:"
  echo "$found"
  exit 1
fi
echo "check-pools: no work on Qt's global thread pool"
