# SPDX-License-Identifier: Apache-2.0
# Windows with mingw-w64, shared by the 32-bit and 64-bit toolchain files,
# which set ZEM_MINGW_TRIPLE and ZEM_WINDOWS_VERSION (the oldest Windows
# the binaries are marked for, major.minor). The -posix compilers are the
# ones Debian has; the library and the modules we ship use nothing of their
# thread runtime. The compiler's runtime is linked in, so that the DLLs and
# programs need nothing beyond what comes with Windows. Programs run under
# Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(ZEM_TOOLCHAIN_PREFIX ${ZEM_MINGW_TRIPLE}-)
set(CMAKE_C_COMPILER ${ZEM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEM_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The operating-system and subsystem versions in the PE header: the oldest
# Windows that has every function the binaries import.
string(REPLACE "." ";" version "${ZEM_WINDOWS_VERSION}")
list(GET version 0 major)
list(GET version 1 minor)
set(flags "-static -static-libgcc -static-libstdc++")
string(APPEND flags " -Wl,--major-os-version,${major},--minor-os-version,${minor}")
string(APPEND flags " -Wl,--major-subsystem-version,${major},--minor-subsystem-version,${minor}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${flags}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
