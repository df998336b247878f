#!/usr/bin/env bash
# Installs what is missing, builds everything from a clean build folder and
# runs the whole test suite; each test program that needs an X server (the GL
# view does) has a virtual one (Xvfb) to itself (tests/support/PrivateDisplay.h).
#
#   scripts/test.sh [ctest options]
#   scripts/test.sh --sanitize [ctest options]
#
# --sanitize builds under the address and undefined-behaviour sanitizers in
# build-asan (kept between runs: a whole build takes over an hour) and runs
# the suite there; any finding fails its test (the programs carry their
# sanitizer options and suppressions, see ZB_SANITIZE in CMakeLists.txt).
# Too slow for every change, so CI does not run it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
"$root/scripts/setup.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs=$(nproc)
if [ "$sanitize" -eq 1 ]; then
  build="$root/build-asan"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZB_SANITIZE=ON \
    -DZB_BUILD_BENCH=OFF >/dev/null
  # Half the cores: sanitized compiles and tests take several times the memory.
  jobs=$(( (jobs + 1) / 2 ))
  cmake --build "$build" -j "$jobs"
  timeout=1800
else
  build="$root/build-test"
  rm -rf "$build"
  # Line tables only: enough for a backtrace with files and lines, and a
  # sixth of the disk that full debug information takes (the whole build
  # with it passed 7 GB and filled a machine's disk).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
  cmake --build "$build"
  timeout=600
fi
cd "$build"
status=0
ctest --output-on-failure --no-tests=error --timeout "$timeout" -j "$jobs" "$@" || status=$?
# A failed test's output scrolls away among the others' lines: repeat the end
# of each failed test's own output after the summary, where a log's tail shows.
if [ "$status" -ne 0 ] && [ -f Testing/Temporary/LastTest.log ]; then
  awk '
    inside && /^<end of output>$/ { inside = 0; next }
    # The frame lines of Google Test say nothing the summary does not.
    inside && /^(\[(==========|----------|  PASSED  |  FAILED  |       OK )\]|Note: Google Test filter|$)/ { next }
    inside && /^ *[0-9]+ FAILED TESTS?$/ { next }
    inside { out[n++] = $0; next }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); n = 0; failed = 0 }
    /^Output:$/ { inside = 1; getline; next }
    /^Test / && !/^Test (Passed\.|time)/ { failed = 1 }
    /^"[^"]*" end time:/ && failed {
      print "\n==== output of the failed test " name " (its last 30 lines) ===="
      for (i = (n > 30 ? n - 30 : 0); i < n; i++) print out[i]
    }
  ' Testing/Temporary/LastTest.log
fi
exit "$status"
