# SPDX-License-Identifier: Apache-2.0
# 64-bit Windows with mingw-w64: binaries marked for the first x64 Windows,
# XP x64 and Server 2003 (5.2).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEM_MINGW_TRIPLE x86_64-w64-mingw32)
set(ZEM_WINDOWS_VERSION 5.2)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
