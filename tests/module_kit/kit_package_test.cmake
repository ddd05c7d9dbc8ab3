# SPDX-License-Identifier: Apache-2.0
# The module kit as a module writer gets it: installs the build into a
# prefix of its own, copies the skeleton out of the tree, builds it with
# the installed zemlink_add_module, checks it with the installed
# zemlink-inspect, and runs a program built against the installed library
# that opens, uses and closes a link on it.
#
# On Windows, given clang-cl, lld-link and llvm-mt, it also builds the
# skeleton with them, as with Microsoft's tools, and checks that module.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... [-DWINDOWS=ON -DTOOLCHAIN=... -DOBJDUMP=...] [-DRUN=...]
#         [-DCLANG_CL=... -DLLD_LINK=... -DLLVM_MT=...] [-DSANITIZE=...] -P kit_package_test.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
expect_installed(${prefix} include/zemlink_module.h include/zemlink_opens.h include/zemlink_entries.h
                 lib/cmake/zemlink/ZemModules.cmake)

set(configure_args -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
if(WINDOWS)
  set(suffix .dll)
  set(dot .\\)
  set(exe .exe)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  set(suffix .so)
  set(dot ./)
  set(exe "")
  if(SANITIZE)
    list(APPEND configure_args -DCMAKE_C_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
  endif()
endif()

# The installed skeleton, copied as a module writer copies it, and built.
set(skeleton ${prefix}/share/doc/zemlink/examples/module)
if(NOT EXISTS ${skeleton}/CMakeLists.txt OR NOT EXISTS ${skeleton}/skeleton_module.c)
  message(FATAL_ERROR "the skeleton is not installed in ${skeleton}")
endif()
file(COPY ${skeleton}/ DESTINATION ${WORK}/skeleton)
run(COMMAND ${CMAKE_COMMAND} -S ${WORK}/skeleton -B ${WORK}/skeleton-build ${configure_args})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/skeleton-build)
set(module zemlink_skeleton${suffix})
if(NOT EXISTS ${WORK}/skeleton-build/${module})
  message(FATAL_ERROR "the helper did not make ${module}")
endif()

# It exports exactly the entries the source defines, by their plain names.
file(STRINGS ${skeleton}/skeleton_module.c uses REGEX "^ZEM_MODULE_ENTRY\\(")
list(TRANSFORM uses REPLACE "^ZEM_MODULE_ENTRY\\(([A-Za-z_0-9]+)\\).*" "\\1")
list(SORT uses)
# DECORATED_TOO: Microsoft's linker also exports each entry that the
# source marks for export under its stdcall name (_Name@N) beside the plain
# name of the .def; those are left out of the comparison.
function(expect_exports file)
  cmake_parse_arguments(ARG "DECORATED_TOO" "" "" ${ARGN})
  if(WINDOWS)
    run(COMMAND ${OBJDUMP} -p ${file} OUT table)
    string(FIND "${table}" "[Ordinal/Name Pointer] Table" start)
    string(SUBSTRING "${table}" ${start} -1 table)
    string(FIND "${table}" "\n\n" end)
    string(SUBSTRING "${table}" 0 ${end} table)
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" rows "${table}")
    list(TRANSFORM rows REPLACE "^\t\\[ *[0-9]+\\] " "")
    if(ARG_DECORATED_TOO)
      foreach(name IN LISTS uses)
        list(REMOVE_ITEM rows _${name}@4 _${name}@8 _${name}@12 _${name}@16)
      endforeach()
    endif()
  else()
    find_program(nm NAMES nm REQUIRED)
    run(COMMAND ${nm} -D --defined-only ${file} OUT table)
    string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" rows "${table}")
    list(TRANSFORM rows REPLACE "^[0-9a-f]+ T " "")
  endif()
  list(SORT rows)
  list(LENGTH uses count)
  if(NOT rows STREQUAL uses OR count LESS 23)
    message(FATAL_ERROR "${file} exports\n  ${rows}\nand the skeleton defines\n  ${uses}")
  endif()
endfunction()
expect_exports(${WORK}/skeleton-build/${module})

# The helper refuses, when configuring, a module that lacks an entry its
# KIND requires.
file(COPY ${skeleton}/ DESTINATION ${WORK}/lacking)
file(READ ${WORK}/lacking/skeleton_module.c source)
string(REGEX REPLACE "ZEM_MODULE_ENTRY\\(ClearTimerRM\\)[^\n]*\n" "" source "${source}")
file(WRITE ${WORK}/lacking/skeleton_module.c "${source}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/lacking -B ${WORK}/lacking-build ${configure_args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "a serial-n module without ClearTimerRM was configured")
endif()
string(REGEX REPLACE "[ \n]+" " " err "${err}")  # CMake wraps its messages
expect("${err}" "serial-n open would refuse the module, which does not define ClearTimerRM" "KIND check")

# Entries defined without the macro and named with ENTRIES: exported when
# they have what the macro gives; else the build fails, naming what is
# missing.
list(JOIN uses " " entries)
set(variants
  "plain|c|ZEM_MODULE_EXPORT int32_t ZEM_CALL|"
  "cxx|cpp|ZEM_MODULE_EXPORT int32_t ZEM_CALL|InitCommLink has C[+][+] linkage \\(_Z12InitCommLink"
  "hidden|c|int32_t ZEM_CALL|InitCommLink is not visible outside the module.*mark it ZEM_MODULE_EXPORT")
# Without ZEM_CALL: wrong on 32-bit Windows only, where the callee removes
# the arguments.
if(WINDOWS AND TOOLCHAIN MATCHES "i686")
  list(APPEND variants "cdecl|c|ZEM_MODULE_EXPORT int32_t|InitCommLink is not stdcall.*declare it with ZEM_CALL")
else()
  list(APPEND variants "cdecl|c|ZEM_MODULE_EXPORT int32_t|")
endif()
foreach(variant IN LISTS variants)
  string(REPLACE "|" ";" variant "${variant}")
  list(GET variant 0 name)
  list(GET variant 1 extension)
  list(GET variant 2 definition)
  list(GET variant 3 reason)
  if(WINDOWS AND name STREQUAL "hidden")
    continue()  # visibility is no matter on Windows: the export list exports
  endif()
  set(dir ${WORK}/entries-${name})
  file(MAKE_DIRECTORY ${dir})
  file(READ ${skeleton}/skeleton_module.c source)
  string(REGEX REPLACE "ZEM_MODULE_ENTRY\\(([A-Za-z_0-9]+)\\)" "${definition} \\1" source "${source}")
  file(WRITE ${dir}/module.${extension} "${source}")
  file(WRITE ${dir}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(entries_${name} LANGUAGES C CXX)
find_package(zemlink REQUIRED)
zemlink_add_module(NAME entries_${name} KIND serial-n SOURCES module.${extension} ENTRIES ${entries})
")
  run(COMMAND ${CMAKE_COMMAND} -S ${dir} -B ${dir}/build ${configure_args})
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(reason STREQUAL "")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "entries defined without the macro (${name}) did not build:\n${out}\n${err}")
    endif()
    expect_exports(${dir}/build/entries_${name}${suffix})
  else()
    if(result EQUAL 0)
      message(FATAL_ERROR "entries defined without the macro (${name}) built:\n${out}")
    endif()
    if(EXISTS ${dir}/build/entries_${name}${suffix})
      message(FATAL_ERROR "the failed build (${name}) left entries_${name}${suffix} behind")
    endif()
    expect("${out}${err}" "${reason}" "entries defined without the macro (${name})")
  endif()
endforeach()

# Checked by the installed inspector: clean, every call reached.
set(run_dir ${WORK}/run)
file(MAKE_DIRECTORY ${run_dir})
file(COPY ${WORK}/skeleton-build/${module} DESTINATION ${run_dir})
set(inspect ${prefix}/bin/zemlink-inspect${exe})
run(COMMAND ${RUN} ${inspect} check ${dot}${module} --kind serial-n --calls DIR ${run_dir} OUT report)
expect("${report}" "exports every entry the open requires \\(23\\)" "check")
expect("${report}" "SetBaudRate +0 \\(success\\)" "check calls")
expect("${report}" "RestoreCommLink +0 \\(success\\)" "check close")
expect("${report}" "No fault found." "check verdict")
run(COMMAND ${RUN} ${inspect} check ${dot}${module} --kind serial-n --calls --json DIR ${run_dir} OUT json)
expect("${json}" "\"handle\":\"0x3001\"" "check handle")
expect("${json}" "\"clean\":true" "check verdict")
# Stack use is a matter of 32-bit Windows only, where the callee removes
# the arguments.
if(WINDOWS AND TOOLCHAIN MATCHES "i686")
  expect("${json}" "\"stack_measured\":true" "stack measured")
  expect("${json}" "\"entry\":\"LoadZEMBuffer\",\"result\":0,\"reached\":true,\"stack_bytes\":16" "stack of LoadZEMBuffer")
endif()

# The skeleton built with Microsoft's kind of tools: clang-cl and lld-link,
# without a C runtime or Windows SDK (none is installed here), so that the
# module imports nothing. The helper exports the plain names and asks for
# the static runtime (/MT), and the installed inspector finds no fault.
if(WINDOWS AND CLANG_CL)
  if(TOOLCHAIN MATCHES "i686")
    set(msvc_target i686-pc-windows-msvc)
  else()
    set(msvc_target x86_64-pc-windows-msvc)
  endif()
  file(WRITE ${WORK}/clang-cl.cmake "set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${msvc_target})
set(CMAKE_LINKER ${LLD_LINK})
set(CMAKE_MT ${LLVM_MT})
set(CMAKE_C_COMPILER_WORKS TRUE)
set(CMAKE_C_FLAGS_INIT \"/GS- /Zl /clang:-ffreestanding\")
set(CMAKE_MODULE_LINKER_FLAGS_INIT \"/nodefaultlib /noentry\")
set(CMAKE_C_STANDARD_LIBRARIES \"\" CACHE STRING \"\" FORCE)
")
  run(COMMAND ${CMAKE_COMMAND} -S ${WORK}/skeleton -B ${WORK}/skeleton-msvc -G Ninja -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_TOOLCHAIN_FILE=${WORK}/clang-cl.cmake -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/skeleton-msvc OUT msvc_build)
  expect_exports(${WORK}/skeleton-msvc/${module} DECORATED_TOO)
  if(msvc_build MATCHES "warning")
    message(FATAL_ERROR "the Microsoft-style build warns:\n${msvc_build}")
  endif()
  file(READ ${WORK}/skeleton-msvc/compile_commands.json commands)
  if(NOT commands MATCHES "[-/]MT " OR commands MATCHES "[-/]MDd? ")
    message(FATAL_ERROR "the Microsoft-style build does not ask for the static runtime:\n${commands}")
  endif()
  set(msvc_run ${WORK}/run-msvc)
  file(MAKE_DIRECTORY ${msvc_run})
  file(COPY ${WORK}/skeleton-msvc/${module} DESTINATION ${msvc_run})
  run(COMMAND ${RUN} ${inspect} check ${dot}${module} --kind serial-n --calls DIR ${msvc_run} OUT msvc_report)
  expect("${msvc_report}" "No fault found." "check of the Microsoft-style build")
endif()

# A program against the installed library, on the skeleton.
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/module_kit/app -B ${WORK}/app ${configure_args})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/app)
file(COPY ${WORK}/app/kit-app${exe} DESTINATION ${run_dir})
if(WINDOWS)
  file(COPY ${prefix}/bin/zemlink.dll DESTINATION ${run_dir})
endif()
file(WRITE ${run_dir}/kit.ini "[ZEMInformation3]\nZEMParams=COM1 Industrial B2400 POLL\n")
run(COMMAND ${RUN} ${run_dir}/kit-app${exe} ${dot}${module} ${dot}kit.ini 3 DIR ${run_dir} OUT app)
expect("${app}" "InitZEM -> 0\nhandle 0x3001\n" "open")
expect("${app}" "SetBaudRate -> 0\nLoadZEMBuffer -> 0\nDiscardFilterRM -> 0\n" "calls")
expect("${app}" "TransmitMailBox -> 26\n" "no Full set on serial N")
expect("${app}" "ResetZEM on instance 7 -> 100\n" "the module's own answer")
expect("${app}" "RestoreZEM -> 0\nSetBaudRate after the close -> 19\n" "close")
