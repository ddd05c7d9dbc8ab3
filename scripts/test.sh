#!/usr/bin/env bash
# Every test of both targets: the native build, the sanitizer builds and the
# Windows build with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
for preset in native sanitize tsan win32; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  [ "$preset" = win32 ] && scripts/wine-prefix.sh build/win32
  ctest --preset "$preset"
  if [ "$preset" = sanitize ]; then
    # Every fuzz target under libFuzzer for a bounded time, on all cores;
    # a finding fails the run.
    echo "== fuzz"
    scripts/fuzz.sh 30
  fi
done
