# SPDX-License-Identifier: Apache-2.0
# The export list api/zemlink.def is the one list of exported names. On
# Windows it maps each undecorated name to its stdcall symbol (Name@N) and
# an import library is made from the decorated names, so that programs that
# declare the functions stdcall link against it. On Linux a version script
# made from the same list keeps every other symbol local.

function(zem_read_export_list def_file out_names out_decorated)
  file(STRINGS ${def_file} lines REGEX "^[ \t]+[A-Za-z_0-9]+[ \t]*=")
  set(names "")
  set(decorated "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[ \t]+([A-Za-z_0-9]+)[ \t]*=[ \t]*([A-Za-z_0-9@]+)" _ "${line}")
    list(APPEND names ${CMAKE_MATCH_1})
    list(APPEND decorated ${CMAKE_MATCH_2})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_decorated} ${decorated} PARENT_SCOPE)
endfunction()

# zemlink.lib: an import library in the format of Microsoft's tools, made
# by llvm-dlltool beside the mingw one (lib/), when the tool is there.
function(zem_msvc_import_library target def machine kill_at)
  find_program(ZEM_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
  if(NOT ZEM_LLVM_DLLTOOL)
    message(STATUS "llvm-dlltool not found: no ${target}.lib")
    return()
  endif()
  set(lib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${target}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${ZEM_LLVM_DLLTOOL} -m ${machine} ${kill_at} -D ${target}.dll -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library ${target}.lib for Microsoft's linker and lld-link")
  add_custom_target(${target}_msvc_lib ALL DEPENDS ${lib})
  set_property(TARGET ${target} PROPERTY ZEM_MSVC_LIB ${lib})
endfunction()

function(zem_export_list target def_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  zem_read_export_list(${def_file} names decorated)
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
    # 64-bit Windows has one calling convention and no decorated names: the
    # export list is the names alone, and the linker's import library and
    # zemlink.lib (for Microsoft's linker and lld-link) use them as they are.
    set_target_properties(${target} PROPERTIES PREFIX "")
    set(plain_def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    list(JOIN names "\n    " body)
    file(WRITE ${plain_def} "; SPDX-License-Identifier: Apache-2.0\nLIBRARY ${target}.dll\nEXPORTS\n    ${body}\n")
    target_link_options(${target} PRIVATE ${plain_def})
    set_property(TARGET ${target} PROPERTY ZEM_EXPORT_DEF ${plain_def})
    zem_msvc_import_library(${target} ${plain_def} i386:x86-64 "")
  elseif(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "")
    target_link_options(${target} PRIVATE ${def_file})
    set_property(TARGET ${target} PROPERTY ZEM_EXPORT_DEF ${def_file})
    set(implib_def ${CMAKE_CURRENT_BINARY_DIR}/${target}_import.def)
    list(JOIN decorated "\n    " body)
    file(WRITE ${implib_def} "; SPDX-License-Identifier: Apache-2.0\nLIBRARY ${target}.dll\nEXPORTS\n    ${body}\n")
    find_program(ZEM_DLLTOOL NAMES ${ZEM_TOOLCHAIN_PREFIX}dlltool REQUIRED)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ZEM_DLLTOOL} -k -d ${implib_def} -D ${target}.dll -l $<TARGET_LINKER_FILE:${target}>
      COMMENT "Import library of ${target} with stdcall names")
    # The same names for Microsoft's linker and lld-link: _Name@N, bound to
    # the undecorated export.
    zem_msvc_import_library(${target} ${implib_def} i386 -k)
  else()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    list(JOIN names ";\n    " body)
    file(WRITE ${script} "{\n  global:\n    ${body};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
endfunction()
