# The module kit as a module writer gets it: installs the build into a
# prefix of its own, copies the skeleton out of the tree, builds it with
# the installed zemlink_add_module, checks it with the installed
# zemlink-inspect, and runs a program built against the installed library
# that opens, uses and closes a link on it.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... [-DWINDOWS=ON -DTOOLCHAIN=... -DOBJDUMP=...] [-DRUN=...]
#         [-DSANITIZE=...] -P kit_package_test.cmake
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
if(WINDOWS)
  run(COMMAND ${OBJDUMP} -p ${WORK}/skeleton-build/${module} OUT table)
  string(FIND "${table}" "[Ordinal/Name Pointer] Table" start)
  string(SUBSTRING "${table}" ${start} -1 table)
  string(FIND "${table}" "\n\n" end)
  string(SUBSTRING "${table}" 0 ${end} table)
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" rows "${table}")
  list(TRANSFORM rows REPLACE "^\t\\[ *[0-9]+\\] " "")
else()
  find_program(nm NAMES nm REQUIRED)
  run(COMMAND ${nm} -D --defined-only ${WORK}/skeleton-build/${module} OUT table)
  string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" rows "${table}")
  list(TRANSFORM rows REPLACE "^[0-9a-f]+ T " "")
endif()
list(SORT rows)
list(LENGTH uses count)
if(NOT rows STREQUAL uses OR count LESS 23)
  message(FATAL_ERROR "the skeleton exports\n  ${rows}\nand defines\n  ${uses}")
endif()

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

# A program against the installed library, on the skeleton.
run(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/kit/app -B ${WORK}/app ${configure_args})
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
