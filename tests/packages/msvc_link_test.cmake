# SPDX-License-Identifier: Apache-2.0
# Builds a C program with clang-cl and lld-link against zemlink.lib, as a
# program made with Microsoft's tools is built (no C runtime: its own entry
# point, and a kernel32 import library made here from the few functions it
# calls, since there is no Windows SDK), and runs it beside the DLL.
#
#   cmake -DBIN=... -DLIB=zemlink.lib -DINCLUDE="dir;dir" -DSOURCE=main.c
#         -DWORK=... -DMACHINE=i386|i386:x86-64 -DRUN=wine-run.sh
#         -DCLANG_CL=... -DLLD_LINK=... -DDLLTOOL=... -P msvc_link_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "failed (${result}): ${line}\n${out}\n${err}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
if(MACHINE STREQUAL "i386")
  set(target i686-pc-windows-msvc)
  set(exit_process ExitProcess@4)
  set(kill_at -k)
else()
  set(target x86_64-pc-windows-msvc)
  set(exit_process ExitProcess)
  set(kill_at "")
endif()
file(WRITE ${WORK}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n    ${exit_process}\n")
run(${DLLTOOL} -m ${MACHINE} ${kill_at} -d kernel32.def -l kernel32.lib)

set(includes "")
foreach(dir IN LISTS INCLUDE)
  list(APPEND includes -I${dir})
endforeach()
# Paths after "--": clang-cl would take a path beginning with / for an option.
run(${CLANG_CL} --target=${target} /nologo /c /Od /GS- /Zl /W4 /WX /clang:-ffreestanding ${includes}
  /Fo${WORK}/main.obj -- ${SOURCE})
run(${LLD_LINK} /nologo /entry:Start /subsystem:console /nodefaultlib main.obj ${LIB} kernel32.lib
  /out:${WORK}/msvc_app.exe)

# Run beside the DLL and the stand-in module.
file(COPY ${WORK}/msvc_app.exe DESTINATION ${BIN})
execute_process(COMMAND ${RUN} ${BIN}/msvc_app.exe WORKING_DIRECTORY ${BIN} RESULT_VARIABLE result)
file(REMOVE ${BIN}/msvc_app.exe)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the program built with clang-cl and lld-link failed at step ${result}")
endif()
message(STATUS "built with clang-cl and lld-link against zemlink.lib; opened and closed a link")
