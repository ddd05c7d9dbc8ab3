#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Every test of every target: the native build, the sanitizer builds, the
# 32-bit and 64-bit Windows builds with their tests under Wine, then the
# packages, whose contents are checked and built against.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${ZEM_JOBS:-$(nproc)}
for preset in native sanitize tsan win32 win64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  case $preset in
    # Wine itself has been seen to die of a segmentation fault once, after
    # a test program had passed every test, on a loaded two-core machine:
    # a Windows test program that fails is run once more, so that only a
    # failure that comes again fails the run (ctest prints both).
    win32|win64) ctest --preset "$preset" --repeat until-pass:2 ;;
    *) ctest --preset "$preset" ;;
  esac
  if [ "$preset" = sanitize ]; then
    # Every fuzz target under libFuzzer for a bounded time, on all cores;
    # a finding fails the run.
    echo "== fuzz"
    scripts/fuzz.sh 30
  fi
done

echo "== packages"
rm -rf build/packages
cpack --preset linux >/dev/null
cpack --preset windows >/dev/null
ls build/packages/*.deb build/packages/*.tar.gz build/packages/*.zip
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
cmake -DPACKAGES=build/packages -DSOURCE_DIR=. -DVERSION="$version" -DWORK=build/package-contents/linux \
  -P tests/packages/package_contents_test.cmake
cmake -DPACKAGES=build/packages -DSOURCE_DIR=. -DVERSION="$version" -DWORK=build/package-contents/windows \
  -DWINDOWS=ON -DBUILD_X86="$PWD/build/win32" -DBUILD_X64="$PWD/build/win64" \
  -P tests/packages/package_contents_test.cmake
