#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The main job: builds the library, the stand-in module and the demo, and
# runs the demo natively and, as a Windows program, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in native win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" --target zemlink_demo zemlink_standin
done
echo "== Linux"
build/native/bin/zemlink_demo
echo "== Windows (Wine)"
scripts/wine-prefix.sh build/win32
scripts/wine-run.sh build/win32/bin/zemlink_demo.exe
