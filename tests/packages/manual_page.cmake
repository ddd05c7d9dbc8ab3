# SPDX-License-Identifier: Apache-2.0
cmake_minimum_required(VERSION 3.25)
# check_manual_page(program page.gz): the manual page names the commands
# of the program's --help, and the options of --help and of each command's
# own --help; an option the page names beyond them is one the program
# answers alone (--version).
function(check_manual_page program page)
  execute_process(COMMAND ${program} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  # The commands: the first plain word after the program's name in each
  # usage line.
  string(REGEX MATCHALL "zemlink-inspect( +\\[[^]]*\\])* +[a-z]+" usages "${help}")
  list(TRANSFORM usages REPLACE ".* ([a-z]+)$" "\\1")
  list(REMOVE_DUPLICATES usages)
  set(commands ${usages})
  set(texts "${help}")
  foreach(command IN LISTS commands)
    execute_process(COMMAND ${program} ${command} --help OUTPUT_VARIABLE command_help COMMAND_ERROR_IS_FATAL ANY)
    string(APPEND texts "${command_help}")
  endforeach()
  string(REGEX MATCHALL "--[a-z][a-z-]*" options "${texts}")
  list(REMOVE_DUPLICATES options)

  execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE roff COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\\\-\\\\-[a-z][a-z\\\\-]*" page_options "${roff}")
  list(TRANSFORM page_options REPLACE "\\\\" "")
  list(REMOVE_DUPLICATES page_options)
  string(REGEX MATCH "\n\\.SH COMMANDS\n(.*)\n\\.SH " section "${roff}")
  string(REGEX MATCHALL "\n\\.TP\n\\.BI? [a-z]+" page_commands "\n${CMAKE_MATCH_1}")
  list(TRANSFORM page_commands REPLACE ".* " "")

  list(SORT commands)
  list(SORT page_commands)
  if(NOT commands STREQUAL page_commands OR NOT commands)
    message(FATAL_ERROR "--help names the commands ${commands}, the manual page ${page_commands}")
  endif()
  foreach(option IN LISTS options)
    if(NOT option IN_LIST page_options)
      message(FATAL_ERROR "the manual page does not name ${option}, which --help names")
    endif()
  endforeach()
  foreach(option IN LISTS page_options)
    if(NOT option IN_LIST options)
      execute_process(COMMAND ${program} ${option} RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "the manual page names ${option}, which the program does not know")
      endif()
    endif()
  endforeach()
  message(STATUS "manual page: the commands ${commands} and the options ${page_options}, as --help has them")
endfunction()

# Run as a script: cmake -DPROGRAM=zemlink-inspect -DPAGE=zemlink-inspect.1.gz -P manual_page.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  check_manual_page(${PROGRAM} ${PAGE})
endif()
