#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix (made by scripts/test.sh) unless WINEPREFIX says otherwise.
set -euo pipefail
here=$(cd "$(dirname "$1")" && pwd)
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$(dirname "$here")/wineprefix}
exec wine "$@"
