#!/usr/bin/env bash
# Installs what is missing, builds Vesperon and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target vesperon
exec ./build/src/Vesperon/vesperon
