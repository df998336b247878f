#!/usr/bin/env bash
# Installs what is missing, builds the program in Release and starts it on
# its default database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZB_BUILD_TESTS=OFF -DZB_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-release"
exec "$root/build-release/app/Zelko_Bauart4_start" "$@"
