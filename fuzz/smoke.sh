#!/usr/bin/env bash
# A short, repeatable run of one fuzz target: every seed, then a fixed number
# of mutations from a fixed random seed. Usage: smoke.sh <build>/fuzz/fuzz_<Name>
set -euo pipefail
target=$1
name=$(basename "$target")
name=${name#fuzz_}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesperon-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
options=(-runs="${FUZZ_SMOKE_RUNS:-1000}" -seed=1 -max_len=65536 -print_final_stats=1)
if [ -f "$here/dicts/$name.dict" ]; then
  options+=(-dict="$here/dicts/$name.dict")
fi
# New inputs go to the scratch folder; the checked-in seeds are only read.
"$target" "${options[@]}" "$scratch" "$here/seeds/$name"
