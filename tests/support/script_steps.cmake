# SPDX-License-Identifier: Apache-2.0
# The steps the package tests are made of, for cmake -P scripts.
#
# run(COMMAND ... [DIR dir] [OUT var]): runs a command in dir (WORK when
# not given) and stops the test with its output when it fails; OUT keeps
# its standard output.
# expect(text pattern what): stops the test when text does not match.
# expect_installed(prefix file...): stops the test when a file is missing.
function(run)
  cmake_parse_arguments(ARG "" "DIR;OUT" "COMMAND" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${WORK})
  endif()
  execute_process(COMMAND ${ARG_COMMAND} WORKING_DIRECTORY ${ARG_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARG_COMMAND " " line)
    message(FATAL_ERROR "failed (${result}): ${line}\n${out}\n${err}")
  endif()
  if(ARG_OUT)
    set(${ARG_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for\n  ${pattern}\nin:\n${text}")
  endif()
endfunction()

function(expect_installed prefix)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
endfunction()
