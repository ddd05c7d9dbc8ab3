# SPDX-License-Identifier: Apache-2.0
# Installs the build into a prefix of its own, builds the example
# application against the installed package (and, on Linux, once more with
# the flags of pkg-config) and runs it on the installed stand-in module,
# directly, through the installed tracing module named as its module, and
# with every module traced by the trace variable; it checks the logs.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... [-DWINDOWS=ON]
#         [-DTOOLCHAIN=...] [-DSANITIZE=...] [-DCC=...] [-DRUN=...] -P package_test.cmake
#
# With -DPREFIX=... (and no BUILD_DIR) it tests a tree already in place
# there, such as an unpacked or installed package (-DLIBDIR=lib/<triplet>
# for Debian's layout), in place of installing the build; -DEXAMPLES=...
# names the examples to build (the shipped ones; by default the source's). The modules run
# from a copy in the test's own folder, so that the test writes nothing
# into the tree it tests.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(PREFIX)
  set(prefix ${PREFIX})
else()
  set(prefix ${WORK}/prefix)
  run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
endif()

if(NOT LIBDIR)
  set(LIBDIR lib)
endif()
if(NOT EXAMPLES)
  set(EXAMPLES ${SOURCE_DIR}/examples)
endif()
expect_installed(${prefix} include/zemlink.h include/zemlink_entries.h include/zemlink_params.h include/zemlink_types.h
                 ${LIBDIR}/cmake/zemlink/zemlinkConfig.cmake)

set(app_args -S ${EXAMPLES}/app -B ${WORK}/app -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
if(WINDOWS)
  set(modules ${prefix}/bin)
  set(suffix .dll)
  set(dot .\\)
  set(exe .exe)
  list(APPEND app_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  expect_installed(${prefix} bin/zemlink.dll lib/libzemlink.dll.a lib/zemlink.def)
else()
  set(modules ${prefix}/${LIBDIR}/zemlink)
  set(suffix .so)
  set(dot ./)
  set(exe "")
  if(SANITIZE)
    list(APPEND app_args -DCMAKE_C_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
  endif()
endif()
run(COMMAND ${CMAKE_COMMAND} ${app_args})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/app)

# The application runs in the module folder, so that short relative names
# reach the module (at most 79 characters) and the configuration file (27).
file(GLOB shipped ${modules}/*${suffix})
file(COPY ${shipped} DESTINATION ${WORK}/modules)
set(modules ${WORK}/modules)
configure_file(${EXAMPLES}/zemlink.ini ${modules}/zemlink.ini COPYONLY)
set(app ${WORK}/app/zemlink-example${exe})

# Device 2 is a serial-H link: only InitZEM opens that kind.
run(COMMAND ${RUN} ${app} ${dot}zemlink_standin${suffix} ${dot}zemlink.ini 2 DIR ${modules} OUT out)
expect("${out}" "InitCommLink COM2 +-> 0\n  handle 0x0001" "explicit open")
expect("${out}" "InitZEM device 2 +-> 0\n  handle 0x4001, kind bits 0x4000" "open by device number")
expect("${out}" "RestoreZEM +-> 0" "close by RestoreZEM")
# A module that is not there: the open fails and says why, in the words of
# the debug switch (zemlink_reasons.h).
execute_process(COMMAND ${RUN} ${app} ${dot}no_such_module${suffix} WORKING_DIRECTORY ${modules}
  OUTPUT_VARIABLE refused ERROR_VARIABLE ignored RESULT_VARIABLE ignored)
expect("${refused}" "InitCommLink COM2 +-> 41\n  reason: InitCommLink \\(serial\\): cannot load module \"[^\"]*no_such_module[^\"]*\": [^\n]*; the open returns 41\n"
  "the reason of a failed open")

# The same through the tracer: the application's results do not change,
# and the log shows each call as the module received it.
file(WRITE ${modules}/zemlink_tracer.ini "module = zemlink_standin${suffix}\nlog = trace.log\n")
run(COMMAND ${RUN} ${app} ${dot}zemlink_tracer${suffix} ${dot}zemlink.ini 2 DIR ${modules} OUT traced)
if(NOT traced STREQUAL out)
  message(FATAL_ERROR "the tracer changed what the application saw:\n${out}\n---\n${traced}")
endif()
file(READ ${modules}/trace.log log)
expect("${log}" "tracer: loaded [^\n]*zemlink_standin" "the tracer names the real module")
expect("${log}" "InitCommLink\\(link=[^)]*\\) = 0 in [0-9]+ us; handle 0x0001; params 01 04\n" "explicit open")
expect("${log}" "LoadZEMBuffer\\(instance=1, a=0x[0-9a-f]+, b=0x0000, c=0x0010\\) = 0" "narrow arguments")
expect("${log}" "RestoreCommLink\\(instance=1\\) = 0[^\n]*\n[^\n]*tracer: let go of" "last close lets go")
# Serial H: the block that InitZEM decoded from "COM3 /H B19200 Modem ATZ".
expect("${log}" "InitCommLink\\(link=[^)]*\\) = 0 in [0-9]+ us; handle 0x0001; params 02 01 00 4d 6f 64 65 6d 20 41 54 5a\n"
  "open by device number")

# Every module traced without changing the application: the trace
# variable puts the installed tracer, found in the library's module folder,
# in front of each module the unchanged application loads, whatever it
# names; what the application sees does not change.
set(ENV{ZEMLINK_TRACE} trace-all.log)
run(COMMAND ${RUN} ${app} ${dot}zemlink_standin${suffix} ${dot}zemlink.ini 2 DIR ${modules} OUT traced_all)
unset(ENV{ZEMLINK_TRACE})
if(NOT traced_all STREQUAL out)
  message(FATAL_ERROR "the trace variable changed what the application saw:\n${out}\n---\n${traced_all}")
endif()
file(READ ${modules}/trace-all.log log)
expect("${log}" "tracer serial: loaded [^\n]*zemlink_standin" "the serial kind's tracer names the real module")
expect("${log}" "t1 serial InitCommLink\\(link=[^)]*\\) = 0 in [0-9]+ us; handle 0x0001; params 01 04\n" "traced explicit open")
expect("${log}" "serial LoadZEMBuffer\\(instance=1, a=0x[0-9a-f]+, b=0x0000, c=0x0010\\) = 0" "traced narrow arguments")
expect("${log}" "serial CheckDataLink\\(instance=1, a=0x0+\\) = 0" "traced call")
expect("${log}" "t1 serial-h InitCommLink\\(link=[^)]*\\) = 0 in [0-9]+ us; handle 0x0001; params 02 01 00 4d 6f 64 65 6d 20 41 54 5a\n"
  "traced open by device number, as serial H")
expect("${log}" "serial-h RestoreCommLink\\(instance=1\\) = 0[^\n]*\n[^\n]*tracer serial-h: let go of" "traced last close")

# The installed inspector, on the installed module.
run(COMMAND ${RUN} ${prefix}/bin/zemlink-inspect${exe} module ${dot}zemlink_standin${suffix} DIR ${modules} OUT report)
expect("${report}" "exports 60 of the 60 entries" "inspector")
# Its list finds a bare name in the installed module folder, as the
# installed library does, from any folder.
run(COMMAND ${RUN} ${prefix}/bin/zemlink-inspect${exe} list SetSerialDLL=zemlink_standin${suffix} OUT listed)
expect("${listed}" "found +[^\n]*zemlink_standin${suffix}\n +open +InitCommLink would accept it" "inspector list")

if(NOT WINDOWS AND CC AND prefix MATCHES " ")
  # pkg-config cannot give a prefix with a space to a shell's $(...), as
  # the guide says; CMake above took it.
  message(STATUS "the guide's pkg-config lines are left out: the build folder's path has a space")
elseif(NOT WINDOWS AND CC)
  # The guide's pkg-config lines, run as they are written there, with the
  # prefix and the source file of this test.
  file(READ ${EXAMPLES}/../docs/guide.md guide)
  string(REGEX MATCH "With pkg-config \\(Linux\\):\n\n```sh\n([^`]*)```" found "${guide}")
  if(NOT found)
    message(FATAL_ERROR "no pkg-config example in the guide")
  endif()
  set(lines "${CMAKE_MATCH_1}")
  string(REPLACE "/opt/zemlink" "${prefix}" lines "${lines}")
  string(REPLACE " my-app.c" " '${EXAMPLES}/app/main.c'" lines "${lines}")
  set(sanitize "")
  if(SANITIZE)
    set(sanitize -fsanitize=${SANITIZE})
  endif()
  string(REGEX REPLACE "(^|\n)cc " "\\1${CC} ${sanitize} " lines "${lines}")
  unset(ENV{PKG_CONFIG_PATH})
  run(COMMAND sh -ec "${lines}")
  run(COMMAND ${WORK}/my-app ./zemlink_standin.so DIR ${modules} OUT pc_out)
  expect("${pc_out}" "RestoreCommLink +-> 0" "application built with pkg-config")
endif()
