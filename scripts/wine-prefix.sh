#!/usr/bin/env bash
# Makes the Wine prefix of a Windows build once (it takes a few seconds the
# first time) and sets the Windows version that chosen test programs see.
set -euo pipefail
build=$1
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$build" && pwd)/wineprefix}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Test programs named usb_version_<version>_tests.exe see that version.
for exe in "$build"/bin/usb_version_*_tests.exe; do
  [ -e "$exe" ] || continue
  name=$(basename "$exe")
  version=${name#usb_version_}
  version=${version%_tests.exe}
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$name" /v Version /d "$version" /f >/dev/null 2>&1
done
wineserver -w
