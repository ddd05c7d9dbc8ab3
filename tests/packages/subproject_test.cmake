# SPDX-License-Identifier: Apache-2.0
# zemlink inside a project of its own, as a developer adds it: a parent
# project takes the sources with add_subdirectory, links its program to
# zemlink::zemlink (headers and zemlink_version.h from the build tree) and
# builds a module with zemlink_add_module, from its own folder. Our tests
# and packages stay out of the parent; asking for our tests there is
# refused with the reason. A parent that takes the sources with
# FetchContent configures with the generator of this build.
#
#   cmake -DSOURCE_DIR=... -DWORK=... -DGENERATOR=... -P subproject_test.cmake
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/script_steps.cmake)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/parent ${WORK}/fetch)

file(WRITE ${WORK}/parent/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(parent LANGUAGES C)
enable_testing()
add_subdirectory([[${SOURCE_DIR}]] zemlink)
add_executable(parent-app [[${SOURCE_DIR}/examples/app/main.c]])
target_link_libraries(parent-app PRIVATE zemlink::zemlink)
# The module by a name from the program's folder: a full path may be
# longer than the library takes.
add_test(NAME parent-app COMMAND parent-app ./$<TARGET_FILE_NAME:zemlink::standin>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:zemlink::standin>)
zemlink_add_module(NAME parent_skeleton KIND serial-n SOURCES [[${SOURCE_DIR}/examples/module/skeleton_module.c]])
add_test(NAME parent-module COMMAND zemlink::inspect check ./$<TARGET_FILE_NAME:parent_skeleton> --kind serial-n
  WORKING_DIRECTORY $<TARGET_FILE_DIR:parent_skeleton>)
set_tests_properties(parent-module PROPERTIES PASS_REGULAR_EXPRESSION \"No fault found\")
")
# The parent with a generator of several configurations, which builds and
# tests one of them; our programs and modules still share bin/.
set(build ${WORK}/parent-build)
run(COMMAND ${CMAKE_COMMAND} -S ${WORK}/parent -B ${build} -G "Ninja Multi-Config")
run(COMMAND ${CMAKE_COMMAND} --build ${build} --config Release --parallel 4
  --target parent-app parent_skeleton zemlink_standin zemlink-inspect)
foreach(file zemlink-inspect zemlink_standin.so libzemlink.so.0)
  if(NOT EXISTS ${build}/bin/${file})
    file(GLOB_RECURSE found RELATIVE ${build} ${build}/*/${file})
    message(FATAL_ERROR "${file} is not in bin/ of the build but in: ${found}")
  endif()
endforeach()

run(COMMAND ${CMAKE_CTEST_COMMAND} -N DIR ${build} OUT listed)
expect("${listed}" "parent-app.*parent-module" "the parent's own tests")
if(listed MATCHES "zemlink_[a-z_]+")
  message(FATAL_ERROR "the parent project got our test ${CMAKE_MATCH_0}:\n${listed}")
endif()
if(EXISTS ${build}/CPackConfig.cmake)
  message(FATAL_ERROR "zemlink wrote its package settings into the parent's build (CPackConfig.cmake)")
endif()

# The program on the stand-in module, the module through the inspector.
run(COMMAND ${CMAKE_CTEST_COMMAND} -C Release --output-on-failure DIR ${build})

# Our tests inside the parent: refused with the reason, not with errors of
# missing files.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/parent -B ${WORK}/tests-build -G ${GENERATOR} -DZEM_BUILD_TESTS=ON
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "ZEM_BUILD_TESTS=ON in the parent configured")
endif()
expect("${err}" "ZEM_BUILD_TESTS: the zemlink tests build only in a build of zemlink alone" "the refusal of our tests")
if(err MATCHES "does not exist|cannot be read|No such file")
  message(FATAL_ERROR "ZEM_BUILD_TESTS=ON in the parent failed on missing files:\n${err}")
endif()

file(WRITE ${WORK}/fetch/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(fetch LANGUAGES C)
include(FetchContent)
FetchContent_Declare(zemlink SOURCE_DIR [[${SOURCE_DIR}]])
FetchContent_MakeAvailable(zemlink)
add_executable(fetch-app [[${SOURCE_DIR}/examples/app/main.c]])
target_link_libraries(fetch-app PRIVATE zemlink::zemlink)
")
run(COMMAND ${CMAKE_COMMAND} -S ${WORK}/fetch -B ${WORK}/fetch-build -G ${GENERATOR})
