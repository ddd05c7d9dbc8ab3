# SPDX-License-Identifier: Apache-2.0
# Compiles small module sources with the C and the C++ compiler: each
# module header alone; an entry
# defined with ZEM_MODULE_ENTRY and the contract's parameters compiles; one
# whose parameters differ in width, number or type does not, and the error
# names the entry; a source that includes zemlink.h beside zemlink_module.h
# is refused in either order.
#
#   cmake -DSOURCE_DIR=... -DWORK=... -DCC=... -DCXX=... -P prototype_test.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(head "#include <zemlink_module.h>\n")
# "name|source|words of the error" (none: it compiles); ~ stands for a semicolon.
set(cases
  "good|${head}ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance, Word32 baud) { return (int32_t)(instance + baud)~ }|"
  "good_open|${head}ZEM_MODULE_ENTRY(InitCommLink)(LinkHandle* link, void* params) { (void)params~ *link = 1~ return 0~ }|"
  "narrow|${head}ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance, uint16_t baud) { return instance + baud~ }|SetBaudRate"
  "fewer|${head}ZEM_MODULE_ENTRY(SetBaudRate)(uint16_t instance) { return instance~ }|SetBaudRate"
  "more|${head}ZEM_MODULE_ENTRY(LoadZEMBuffer)(uint16_t i, Word32 a, uint16_t b, uint16_t c, uint16_t d) { return i + (int32_t)a + b + c + d~ }|LoadZEMBuffer"
  "handle|${head}ZEM_MODULE_ENTRY(PauseTimer)(LinkHandle link) { return link~ }|PauseTimer"
  "block|${head}ZEM_MODULE_ENTRY(InitPCCard)(LinkHandle* link, LinkParams* params) { (void)params~ *link = 1~ return 0~ }|InitPCCard"
  "entries_alone|#include <zemlink_entries.h>\nextern LinkParams block~ extern ZemEntry_InitCommLink open_entry~|"
  "opens_alone|#include <zemlink_opens.h>\nextern int required[ZEM_REQUIRED_GROUPS_OpenSerialN]~|"
  "library_first|#include <zemlink.h>\n${head}|does not include zemlink.h"
  "module_first|${head}#include <zemlink.h>\n|does not include zemlink.h")

set(compilers CC CXX)
set(extensions c cpp)
set(failures "")
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 2)
    list(GET parts 2 expected)
  endif()
  foreach(compiler ext IN ZIP_LISTS compilers extensions)
    set(source ${WORK}/${name}.${ext})
    string(REPLACE "~" ";" code "${text}")
    file(WRITE ${source} "${code}\n")
    execute_process(COMMAND ${${compiler}} -Wall -Wextra -Werror -fsyntax-only -I${SOURCE_DIR}/api -I${VERSION_DIR} ${source}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expected STREQUAL "")
      if(NOT result EQUAL 0)
        string(APPEND failures "${name}.${ext} should compile:\n${err}\n")
      endif()
    elseif(result EQUAL 0)
      string(APPEND failures "${name}.${ext} compiled, but its prototype differs from the contract\n")
    elseif(NOT err MATCHES "${expected}")
      string(APPEND failures "${name}.${ext} failed without naming ${expected}:\n${err}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
