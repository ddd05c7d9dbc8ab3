# SPDX-License-Identifier: Apache-2.0
# Makes the Wine prefix of a Windows build (BUILD_DIR/wineprefix, or
# WINEPREFIX when set) once, and sets the Windows version that chosen test
# programs see: <name>_<version>_tests.exe sees <version> (win98, winxp...).
# The Windows tests need it first (a CTest fixture); scripts/wine-prefix.sh
# runs it too.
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
file(GLOB programs ${BUILD_DIR}/bin/*_tests.exe)
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  if(name MATCHES "_(win95|win98|winme|win2k|winxp|vista|win7|win8|win10)_tests\\.exe$")
    wine(wine reg add "HKCU\\Software\\Wine\\AppDefaults\\${name}" /v Version /d ${CMAKE_MATCH_1} /f)
  endif()
endforeach()
wine(wineserver -w)
