#!/usr/bin/env bash
# The media operations next to memcpy/memset (Google Benchmark, with a table
# of ratios at the end) and the headless simulation speed and start-up time
# (sim_speed.sh). Builds what it needs first (Release, in build/bench-media
# unless another folder is given). Extra arguments go to the benchmark, for
# example --benchmark_repetitions=5.
# Usage: bench/run-media.sh [BUILD_DIR] [benchmark options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench-media
if [[ $# -gt 0 && $1 != --* ]]; then build=$1; shift; fi
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORANGER_BENCH=ON -DORANGER_TESTS=OFF &&
       cmake --build "$build" -j2 --target media_bench orsim banks; } >"$build.log" 2>&1; then
  echo "build failed, see $build.log" >&2
  exit 1
fi
echo "== media operations"
"$build/bench/media_bench" "$@"
echo
echo "== headless simulation"
"$root/bench/sim_speed.sh" "$build/tools/orsim/orsim" "$build/assets"
