# SPDX-License-Identifier: Apache-2.0
# Installs the build into a prefix of its own, builds the C++ example
# (examples/cpp) against the installed package with the build's own
# compilers, and runs it on the installed stand-in module: natively, or
# under Wine for a Windows build.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... [-DWINDOWS=ON -DTOOLCHAIN=... -DRUN=...]
#         [-DSANITIZE=...] -P cpp_package_test.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(prefix ${WORK}/prefix)
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
expect_installed(${prefix} include/zemlink.hpp include/zemlink_results.h)

set(app_args -S ${SOURCE_DIR}/examples/cpp -B ${WORK}/app -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
if(WINDOWS)
  set(modules ${prefix}/bin)
  set(dot .\\)
  set(suffix .dll)
  set(exe .exe)
  list(APPEND app_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  set(modules ${prefix}/lib/zemlink)
  set(dot ./)
  set(suffix .so)
  set(exe "")
  if(SANITIZE)
    list(APPEND app_args -DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE})
  endif()
endif()
run(COMMAND ${CMAKE_COMMAND} ${app_args})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/app)

# The example runs in the module folder, so that short relative names reach
# the module and the configuration file. Device 2 is a serial-H link.
configure_file(${SOURCE_DIR}/examples/zemlink.ini ${modules}/zemlink.ini COPYONLY)
run(COMMAND ${RUN} ${WORK}/app/zemlink-cpp-example${exe} ${dot}zemlink_standin${suffix} ${dot}zemlink.ini 2
    DIR ${modules} OUT out)
message(STATUS "zemlink-cpp-example:\n${out}")
expect("${out}" "Link::Serial COM2 +-> 0 \\(success\\)\n  handle 0x0001: serial link, instance 1\n" "open from parameters")
expect("${out}" "Link::FromConfig +-> 0 \\(success\\)\n  handle 0x400[0-9]: serial H link, instance [0-9]\n"
  "open from the configuration")
expect("${out}" "  LoadZEMBuffer +-> 0 \\(success\\)" "a call with the address of a record")
expect("${out}" "LoadMailBoxExt on the serial link +-> 33 \\(this operation is not served for links of the handle's kind, or the handle's kind bits name no kind\\)"
  "a refusal of the library in words")
expect("${out}" "Link::FromConfig\\(9\\) +-> 15 \\(the configuration's serial parameter string names no port\\)"
  "a configuration refusal in words")
expect("${out}" "  reason: InitZEM \\(device 9\\): adapter entry \\[ZEMInformation9\\] of [^\n]*names no port"
  "the library's reason in the error")
expect("${out}" "Link::FromConfig\\(99\\).value\\(\\) threw: InitZEM \\(device 99\\): [^\n]*: the configuration has no usable entry"
  "the throwing form, with the reason")
# No close in the program: the destructors closed both links, and the last
# serial close let the module go.
expect("${out}" "InitDataLink on the old serial handle +-> 19 \\(the module of the link's kind is not loaded" "closed by the destructors")
