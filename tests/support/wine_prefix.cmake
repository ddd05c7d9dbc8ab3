# SPDX-License-Identifier: Apache-2.0
# Makes the Wine prefix of a Windows build (BUILD_DIR/wineprefix, or
# WINEPREFIX when set) once, and sets the Windows version that chosen test
# programs see: usb_version_<version>_tests.exe sees <version>. The Windows
# tests need it first (a CTest fixture); scripts/wine-prefix.sh runs it too.
#
#   cmake -DBUILD_DIR=... -P wine_prefix.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{WINEDEBUG} -all)
if(NOT DEFINED ENV{WINEPREFIX})
  set(ENV{WINEPREFIX} ${BUILD_DIR}/wineprefix)
endif()

function(wine)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "failed (${result}): ${line}\n${err}")
  endif()
endfunction()

if(NOT EXISTS $ENV{WINEPREFIX}/system.reg)
  wine(wineboot -i)
  wine(wineserver -w)
endif()
file(GLOB programs ${BUILD_DIR}/bin/usb_version_*_tests.exe)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  string(REGEX REPLACE "^usb_version_(.*)_tests\\.exe$" "\\1" version ${name})
  wine(wine reg add "HKCU\\Software\\Wine\\AppDefaults\\${name}" /v Version /d ${version} /f)
endforeach()
wine(wineserver -w)
