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
    # The configuration reader under libFuzzer for a bounded time, from the
    # seed configurations; new inputs go to a folder that is thrown away.
    echo "== fuzz"
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz -j "$jobs"
    found=$(mktemp -d)
    (cd build/fuzz && bin/zemlink_config_fuzz -max_total_time=20 -timeout=10 -print_final_stats=1 \
      "$found" ../../tests/config/fuzz_seeds)
    rm -rf "$found"
  fi
done
