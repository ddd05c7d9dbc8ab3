# SPDX-License-Identifier: Apache-2.0
# The helper of the source tree, in a project of its own, on the skeleton
# with its entries defined without ZEM_MODULE_ENTRY and named in ENTRIES:
# a module whose entries the library would call wrongly fails to build,
# with one line for each entry that names it and the fix, and leaves no
# module file behind; where the definition is right for the target, it
# builds.
#
#   cmake -DSOURCE_DIR=... -DWORK=... [-DTOOLCHAIN=...] -P refusal_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(configure_args -G Ninja)
set(suffix .so)
if(TOOLCHAIN)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  set(suffix .dll)
endif()
set(win32 OFF)
if(TOOLCHAIN MATCHES "i686")
  set(win32 ON)
endif()

set(skeleton ${SOURCE_DIR}/examples/module/skeleton_module.c)
file(STRINGS ${skeleton} entries REGEX "^ZEM_MODULE_ENTRY\\(")
list(TRANSFORM entries REPLACE "^ZEM_MODULE_ENTRY\\(([A-Za-z_0-9]+)\\).*" "\\1")
list(JOIN entries " " entry_words)

# name|extension|what stands for ZEM_MODULE_ENTRY|where it must fail|the words after each entry's name
set(cases
  "cdecl|c|ZEM_MODULE_EXPORT int32_t|win32|is not stdcall, so it would leave its [0-9]+ bytes of arguments on the caller's stack: declare it with ZEM_CALL"
  "cxx|cpp|ZEM_MODULE_EXPORT int32_t ZEM_CALL|all|has C[+][+] linkage \\(_Z[0-9]+NAME[A-Za-z0-9_]*\\): declare it extern \"C\"")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 extension)
  list(GET case 2 definition)
  list(GET case 3 where)
  list(GET case 4 reason)
  set(dir ${WORK}/${name})
  file(READ ${skeleton} source)
  string(REGEX REPLACE "ZEM_MODULE_ENTRY\\(([A-Za-z_0-9]+)\\)" "${definition} \\1" source "${source}")
  file(WRITE ${dir}/module.${extension} "${source}")
  file(WRITE ${dir}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(refusal_${name} LANGUAGES C CXX)
include([[${SOURCE_DIR}/cmake/ZemModules.cmake]])
zemlink_add_module(NAME refusal_${name} KIND serial-n SOURCES module.${extension} ENTRIES ${entry_words})
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build ${configure_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(APPEND failures "${name}: the configure failed:\n${out}\n${err}\n")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  set(out "${out}${err}")
  if(NOT (where STREQUAL "all" OR (where STREQUAL "win32" AND win32)))
    if(NOT result EQUAL 0)
      string(APPEND failures "${name}: refused where its entries are right:\n${out}\n")
    endif()
    continue()
  endif()
  if(result EQUAL 0)
    string(APPEND failures "${name}: built\n")
    continue()
  endif()
  if(EXISTS ${dir}/build/refusal_${name}${suffix})
    string(APPEND failures "${name}: the failed build left refusal_${name}${suffix} behind\n")
  endif()
  if(NOT out MATCHES "zemlink_add_module\\(refusal_${name}\\): the module does not export the entries")
    string(APPEND failures "${name}: the helper's message is missing:\n${out}\n")
  endif()
  if(out MATCHES "cannot export|resolving _")
    string(APPEND failures "${name}: the linker ran:\n${out}\n")
  endif()
  # Each entry on a line of its own, once.
  foreach(entry IN LISTS entries)
    string(REPLACE NAME ${entry} words "${reason}")
    string(REGEX MATCHALL "\n +${entry} ${words}\n" lines "${out}")
    list(LENGTH lines count)
    if(NOT count EQUAL 1)
      string(APPEND failures "${name}: ${entry} is named ${count} times with \"${words}\":\n${out}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
