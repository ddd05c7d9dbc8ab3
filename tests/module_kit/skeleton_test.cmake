# SPDX-License-Identifier: Apache-2.0
# The skeletons as a module writer gets them: installs the build into a
# prefix of its own, and in a fresh project writes the skeleton of every
# kind with the installed zemlink_module_skeleton, builds each with
# zemlink_add_module and its KIND (warnings are errors), and checks each
# with the installed zemlink-inspect, every entry called: no fault, each
# call answered 0, the close included.
#
#   cmake -DBUILD_DIR=... -DWORK=... -DKINDS=kind,kind... [-DTOOLCHAIN=... -DRUN=...] -P skeleton_test.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

string(REPLACE "," ";" KINDS "${KINDS}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/project)
set(prefix ${WORK}/prefix)
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(configure_args -G Ninja -DCMAKE_PREFIX_PATH=${prefix})
set(suffix .so)
set(dot ./)
set(exe "")
if(TOOLCHAIN)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  set(suffix .dll)
  set(dot .\\)
  set(exe .exe)
endif()

file(WRITE ${WORK}/project/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(skeletons LANGUAGES C)
find_package(zemlink REQUIRED)
add_compile_options(-Wall -Wextra -Werror)
foreach(kind ${KINDS})
  zemlink_module_skeleton(KIND \${kind} OUTPUT skeleton_\${kind}.c)
  zemlink_add_module(NAME skeleton_\${kind} KIND \${kind} SOURCES skeleton_\${kind}.c)
endforeach()
")
run(COMMAND ${CMAKE_COMMAND} -S ${WORK}/project -B ${WORK}/build ${configure_args})
run(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build)

set(inspect ${prefix}/bin/zemlink-inspect${exe})
foreach(kind IN LISTS KINDS)
  set(module skeleton_${kind}${suffix})
  if(NOT EXISTS ${WORK}/project/skeleton_${kind}.c)
    message(FATAL_ERROR "no skeleton written for ${kind}")
  endif()
  run(COMMAND ${RUN} ${inspect} check ${dot}${module} --kind ${kind} --calls DIR ${WORK}/build OUT report)
  expect("${report}" "No fault found." "check of the ${kind} skeleton")
  # Every call answered 0: an entry that took the checker's link for one
  # it never gave out would answer 100.
  string(REGEX MATCHALL "\n  [A-Za-z_0-9]+ +[0-9-]+ " calls "${report}")
  list(LENGTH calls count)
  if(count LESS 23)
    message(FATAL_ERROR "the check of the ${kind} skeleton made ${count} calls:\n${report}")
  endif()
  list(FILTER calls EXCLUDE REGEX " 0 $")
  list(LENGTH calls count)
  if(NOT count EQUAL 0)
    message(FATAL_ERROR "the ${kind} skeleton answered other than 0:\n${calls}\n${report}")
  endif()
  expect("${report}" "\n  Restore[A-Za-z_]+ +0 \\(success\\)" "the close of the ${kind} skeleton")
endforeach()

# A skeleton already there is the module writer's: written again, it stays.
file(WRITE ${WORK}/project/skeleton_usb.c "// edited\n")
execute_process(COMMAND ${CMAKE_COMMAND} ${WORK}/build RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
file(READ ${WORK}/project/skeleton_usb.c edited)
if(NOT edited STREQUAL "// edited\n")
  message(FATAL_ERROR "zemlink_module_skeleton wrote over an existing source")
endif()
