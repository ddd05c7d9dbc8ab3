# SPDX-License-Identifier: Apache-2.0
# zemlink_build_flags: the warnings, the sanitizers and the hardening that
# every target of ours builds with, and no target of a project that adds
# zemlink (nor GoogleTest, built beside the Windows tests).
# A target that turns the sanitizers off itself (-fno-sanitize=all, for a
# deliberate crash) gets zemlink_unsanitized_flags, all of it but them, as
# usage requirements come after the target's own options.
add_library(zemlink_unsanitized_flags INTERFACE)
add_library(zemlink_build_flags INTERFACE)
target_link_libraries(zemlink_build_flags INTERFACE zemlink_unsanitized_flags)
target_compile_options(zemlink_unsanitized_flags INTERFACE -Wall -Wextra)
if(ZEM_SANITIZE)
  target_compile_options(zemlink_build_flags INTERFACE
    -fsanitize=${ZEM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(zemlink_build_flags INTERFACE -fsanitize=${ZEM_SANITIZE})
elseif(NOT WIN32)
  # The hardening Debian's dpkg-buildflags gives (hardening=+all): the
  # stack protector, fortified functions (they need the optimiser), full
  # RELRO and bind-now; executables are position-independent.
  target_compile_options(zemlink_unsanitized_flags INTERFACE
    -fstack-protector-strong -Wformat -Werror=format-security
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  target_link_options(zemlink_unsanitized_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()
if(WIN32)
  # Address-space randomisation and no execution of data, which the linker
  # gives by default, said so; high-entropy randomisation on 64-bit.
  target_link_options(zemlink_unsanitized_flags INTERFACE LINKER:--dynamicbase LINKER:--nxcompat
    $<$<EQUAL:${CMAKE_SIZEOF_VOID_P},8>:LINKER:--high-entropy-va>)
endif()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

# Linked into every target our folders define, whichever folder that is.
function(zem_apply_build_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(own ${target} COMPILE_OPTIONS)
      if("-fno-sanitize=all" IN_LIST own)
        target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zemlink_unsanitized_flags>)
      else()
        target_link_libraries(${target} PRIVATE $<BUILD_INTERFACE:zemlink_build_flags>)
      endif()
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE ours)
    if(ours)
      zem_apply_build_flags(${folder})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zem_apply_build_flags ${PROJECT_SOURCE_DIR})
