#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Wine prefix of a Windows build once (it takes a few seconds the
# first time) and sets the Windows version that chosen test programs see.
# `ctest` does the same by itself first; this is for running programs by
# hand: scripts/wine-prefix.sh build/win32
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exec cmake -DBUILD_DIR="$(cd "$1" && pwd)" -P "$here/tests/support/wine_prefix.cmake"
