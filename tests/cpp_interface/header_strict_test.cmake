# SPDX-License-Identifier: Apache-2.0
# The public headers in a program built with strict warnings as errors, as
# applications and module writers build theirs: each header alone and
# included twice, all of an application's or a module's headers in one
# order and the other, the C headers inside extern "C" and in C++98; on
# Windows with windows.h before and after, and with clang-cl at /W4. A C++11
# or C++14 source that includes zemlink.hpp gets one error that names C++17.
#
#   cmake -DAPI=... -DVERSION_DIR=... -DWORK=... "-DC_COMPILERS=gcc;clang"
#         "-DCXX_COMPILERS=g++;clang++" [-DWINDOWS=ON] [-DCLANG_CL=...]
#         -P header_strict_test.cmake
#
# The compilers, in pairs of the same place in the two lists, are of the
# GCC kind (gcc, clang, mingw-w64).
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

set(c_headers zemlink.h zemlink_types.h zemlink_params.h zemlink_version.h zemlink_results.h
  zemlink_entries.h zemlink_opens.h zemlink_module.h zemlink_reasons.h)
set(app_headers zemlink.h zemlink_results.h zemlink_types.h zemlink_params.h zemlink_version.h zemlink_reasons.h)
set(module_headers zemlink_module.h zemlink_entries.h zemlink_opens.h zemlink_params.h zemlink_types.h
  zemlink_results.h)

set(warnings -Wall -Wextra -Wpedantic -Werror -Wconversion -Wsign-conversion -Wshadow -Wundef)
set(c_warnings ${warnings} -Wstrict-prototypes -Wmissing-prototypes)
set(cxx_warnings ${warnings} -Wold-style-cast -Wzero-as-null-pointer-constant -Wextra-semi)

set(failures "")
set(count 0)

# compile(compiler "flags" source-text): a failure joins the list with its
# first lines of output.
function(compile compiler flags ext text)
  math(EXPR n "${count} + 1")
  set(count ${n} PARENT_SCOPE)
  set(source ${WORK}/t${n}.${ext})
  file(WRITE ${source} "${text}")
  execute_process(COMMAND ${compiler} ${flags} -fsyntax-only -I${API} -I${VERSION_DIR} ${source}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    string(REPLACE "\n" ";" lines "${err}")
    list(SUBLIST lines 0 6 lines)
    list(JOIN lines "\n    " err)
    string(REPLACE "\n" " | " shown "${text}")
    set(failures "${failures}${compiler} ${flags} on \"${shown}\":\n    ${err}\n" PARENT_SCOPE)
  endif()
endfunction()

function(includes out)
  set(text "")
  foreach(header IN LISTS ARGN)
    string(APPEND text "#include <${header}>\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(c_main "int main(void) { return 0; }\n")
set(cxx_main "int main() { return 0; }\n")
list(REVERSE app_headers)
set(app_reversed ${app_headers})
list(REVERSE app_headers)
list(REVERSE module_headers)
set(module_reversed ${module_headers})
list(REVERSE module_headers)

# Windows: windows.h before and after, as it comes (min and max macros,
# the whole of it) and lean.
set(prefixes "")
if(WINDOWS)
  set(prefixes "#include <windows.h>\n" "#define WIN32_LEAN_AND_MEAN\n#include <windows.h>\n")
endif()

foreach(cc cxx IN ZIP_LISTS C_COMPILERS CXX_COMPILERS)
  foreach(std c99 c11)
    foreach(header IN LISTS c_headers)
      includes(text ${header} ${header})
      compile(${cc} "-std=${std};${c_warnings}" c "${text}${c_main}")
    endforeach()
    foreach(set app_headers app_reversed module_headers module_reversed)
      includes(text ${${set}})
      compile(${cc} "-std=${std};${c_warnings}" c "${text}${c_main}")
    endforeach()
  endforeach()
  foreach(std c++98 c++11 c++17 c++20)
    foreach(header IN LISTS c_headers)
      includes(text ${header} ${header})
      compile(${cxx} "-std=${std};${cxx_warnings}" cpp "${text}${cxx_main}")
      compile(${cxx} "-std=${std};${cxx_warnings}" cpp "extern \"C\" {\n${text}}\n${cxx_main}")
    endforeach()
    foreach(set module_headers module_reversed)
      includes(text ${${set}})
      compile(${cxx} "-std=${std};${cxx_warnings}" cpp "${text}${cxx_main}")
    endforeach()
  endforeach()
  foreach(std c++17 c++20)
    includes(text zemlink.hpp zemlink.hpp)
    compile(${cxx} "-std=${std};${cxx_warnings}" cpp "${text}${cxx_main}")
    includes(text zemlink.hpp ${app_headers})
    compile(${cxx} "-std=${std};${cxx_warnings}" cpp "${text}${cxx_main}")
    includes(text ${app_reversed} zemlink.hpp)
    compile(${cxx} "-std=${std};${cxx_warnings}" cpp "${text}${cxx_main}")
  endforeach()
  foreach(prefix IN LISTS prefixes)
    foreach(set app_headers module_headers)
      includes(text ${${set}})
      compile(${cc} "-std=c11;${c_warnings}" c "${prefix}${text}${c_main}")
      compile(${cc} "-std=c11;${c_warnings}" c "${text}${prefix}${c_main}")
    endforeach()
    includes(text zemlink.hpp)
    compile(${cxx} "-std=c++17;${cxx_warnings}" cpp "${prefix}${text}${cxx_main}")
    compile(${cxx} "-std=c++17;${cxx_warnings}" cpp "${text}${prefix}${cxx_main}")
  endforeach()

  # Before C++17: one error, ours, and no other.
  foreach(std c++11 c++14)
    set(source ${WORK}/old_${std}.cpp)
    file(WRITE ${source} "#include <zemlink.hpp>\n${cxx_main}")
    execute_process(COMMAND ${cxx} -std=${std} -fsyntax-only -I${API} -I${VERSION_DIR} ${source}
      RESULT_VARIABLE result ERROR_VARIABLE err)
    string(REGEX MATCHALL "error:" errors "${err}")
    list(LENGTH errors errors)
    if(result EQUAL 0 OR NOT errors EQUAL 1 OR NOT err MATCHES "zemlink.hpp needs C\\+\\+17")
      string(APPEND failures "${cxx} -std=${std} with zemlink.hpp should give the one error that it needs C++17:\n${err}\n")
    endif()
  endforeach()
endforeach()

# clang-cl, as Microsoft's compiler: the headers that need no C library
# (there is no Windows SDK here), at /W4 in C and C++; the C++17 check by
# _MSVC_LANG, since Microsoft's compiler keeps __cplusplus at 199711L.
if(CLANG_CL)
  set(free_headers zemlink.h zemlink_types.h zemlink_params.h zemlink_version.h zemlink_entries.h
    zemlink_opens.h zemlink_module.h zemlink_reasons.h)
  foreach(target i686-pc-windows-msvc x86_64-pc-windows-msvc)
    foreach(header IN LISTS free_headers)
      foreach(ext c cpp)
        math(EXPR count "${count} + 1")
        set(source ${WORK}/cl${count}.${ext})
        file(WRITE ${source} "#include <${header}>\n#include <${header}>\nint Use(void) { return 0; }\n")
        execute_process(COMMAND ${CLANG_CL} --target=${target} /nologo /Zs /W4 /WX /clang:-ffreestanding
          /clang:-Wundef /clang:-Wconversion /clang:-Wsign-conversion -I${API} -I${VERSION_DIR} -- ${source}
          RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
        if(NOT result EQUAL 0)
          string(APPEND failures "clang-cl ${target} /W4 on ${header} (${ext}):\n${out}${err}\n")
        endif()
      endforeach()
    endforeach()
    foreach(std c++14 c++17)
      set(source ${WORK}/cl_${std}.cpp)
      file(WRITE ${source} "#include <zemlink.hpp>\n")
      execute_process(COMMAND ${CLANG_CL} --target=${target} /nologo /E /std:${std} -I${API} -I${VERSION_DIR} -- ${source}
        OUTPUT_QUIET ERROR_VARIABLE err)
      if(std STREQUAL "c++14" AND NOT err MATCHES "needs C\\+\\+17")
        string(APPEND failures "clang-cl /std:c++14 with zemlink.hpp should say it needs C++17:\n${err}\n")
      elseif(std STREQUAL "c++17" AND err MATCHES "needs C\\+\\+17")
        string(APPEND failures "clang-cl /std:c++17 with zemlink.hpp was refused as older than C++17\n")
      endif()
    endforeach()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "the headers compiled without a warning")
