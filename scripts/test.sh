#!/usr/bin/env bash
# Installs what is missing, builds everything from a clean build folder and
# runs the whole test suite under a virtual X server (the GL view needs one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-test"
rm -rf "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"
cd "$build"
jobs=$(nproc)
xvfb-run -a -s '-screen 0 1280x1024x24' \
  ctest --output-on-failure --no-tests=error --timeout 600 -j "$jobs" "$@"
