#!/usr/bin/env bash
# Builds the embedded database, its tool and its tests with AddressSanitizer and UBSan into
# build-sanitize/ and runs the localdb tests there (arguments go to the test program, e.g.
# --gtest_filter=LimitsTest.*). Any sanitizer report fails the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="$root/build-sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUVO_SANITIZE=ON \
  -DQUVO_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target test_localdb quvo_localdb
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/tests/test_localdb" "$@"
