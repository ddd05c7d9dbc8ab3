# SPDX-License-Identifier: Apache-2.0
# 32-bit Windows with mingw-w64: binaries marked for Windows 95 and NT 4.0.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZEM_MINGW_TRIPLE i686-w64-mingw32)
set(ZEM_WINDOWS_VERSION 4.0)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
