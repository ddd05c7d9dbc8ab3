# SPDX-License-Identifier: Apache-2.0
# zemlink_add_module: builds a device module that the zemlink library
# accepts, on Linux and on Windows.
#
#   zemlink_add_module(NAME name [KIND kind] SOURCES source...
#                      [ENTRIES entry... | ENTRIES ALL] [EXCEPT entry...])
#
# NAME     the target and the file: name.so or name.dll, no "lib" in front.
# KIND     the open the module is written for (serial, pccard, tcpip,
#          tcpip-listen, serial-h, usb, serial-n, wireless): configuring
#          fails when an entry that open requires is not exported. "any"
#          (the default) checks nothing.
# SOURCES  the module's sources. The entries they define with
#          ZEM_MODULE_ENTRY(name) (zemlink_module.h) are its exports.
# ENTRIES  further exported entries, for sources that define entries some
#          other way (extern "C", ZEM_CALL and ZEM_MODULE_EXPORT, as
#          ZEM_MODULE_ENTRY gives them); ALL for all of them. EXCEPT takes
#          names off again. Each build checks that every entry of the
#          list is defined as the library calls it (C linkage, visible,
#          on 32-bit Windows stdcall) and fails otherwise, naming each
#          entry that is not and the fix.
#
# zemlink_module_skeleton(KIND kind OUTPUT file) (below) writes the source
# of a module for one open to start from.
#
# On Windows the entries are exported under their plain names by a
# generated .def file (on 32-bit Windows mapped from the stdcall symbols,
# name@bytes), other exports are undecorated as well (--kill-at; with
# Microsoft's tools or clang-cl the linker maps them itself), and the C and
# C++ runtimes are linked in (with Microsoft's tools the static runtime,
# /MT), so that the DLL needs nothing that does not come with Windows. On Linux the module is linked with -Bsymbolic, so
# that its calls of its own functions stay in the module whatever the
# program or other modules define, and only its entries are visible.
#
# The entry list and the required groups of each open are read from the
# headers zemlink_entries.h and zemlink_opens.h, the lists the library is
# built from.

# Run as a script by each build of a module (see the end of
# zemlink_add_module): every entry of its export list must be defined as
# the library calls it, else the build fails, naming each entry that is
# not and the fix. On Linux after the link, from the module's symbols
# (the module file is then removed); on Windows before the link, from the
# objects' symbols, since the linker would otherwise export a cdecl
# function under a stdcall name ("resolving _X@8 by linking to _X") or
# answer C++ names with a bare "cannot export". There an entry that no
# object defines is left to the linker: it may come from a library.
#   ZEMLINK_CHECK_ENTRIES: Name or, on 32-bit Windows, Name@bytes, comma-separated
if(CMAKE_SCRIPT_MODE_FILE AND DEFINED ZEMLINK_CHECK_ENTRIES)
  if(DEFINED ZEMLINK_CHECK_MODULE)
    execute_process(COMMAND ${ZEMLINK_NM} -D --defined-only ${ZEMLINK_CHECK_MODULE} OUTPUT_VARIABLE dynamic)
    execute_process(COMMAND ${ZEMLINK_NM} --defined-only ${ZEMLINK_CHECK_MODULE} OUTPUT_VARIABLE all ERROR_QUIET)
  else()
    execute_process(COMMAND ${ZEMLINK_NM} --defined-only ${ZEMLINK_CHECK_OBJECTS} OUTPUT_VARIABLE all ERROR_QUIET)
  endif()
  string(REPLACE "," ";" entries "${ZEMLINK_CHECK_ENTRIES}")
  set(reasons "")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "@.*" "" name "${entry}")
    string(LENGTH "${name}" length)
    set(cxx "_Z${length}${name}[A-Za-z0-9_]*")
    set(mangled "")  # the entry's C++ name, where it has one
    if(DEFINED ZEMLINK_CHECK_MODULE)  # Linux
      if(dynamic MATCHES " [TW] ${name}\n")
        continue()
      elseif(all MATCHES " [TtWw] (${cxx})\n")
        set(mangled ${CMAKE_MATCH_1})
      elseif(all MATCHES " [tw] ${name}\n")
        set(reason "is not visible outside the module (the helper compiles with hidden visibility): mark it ZEM_MODULE_EXPORT")
      else()
        set(reason "is not defined")
      endif()
    else()  # Windows: COFF symbols, with an underscore in front on 32-bit Windows
      string(REGEX MATCH "@[0-9]+$" bytes "${entry}")
      if(bytes)
        set(under _)
      else()
        set(under "")
      endif()
      if(all MATCHES " T ${under}${name}${bytes}\n")
        continue()
      elseif(all MATCHES " T ${under}(${cxx})(@[0-9]+)?\n")
        set(mangled ${CMAKE_MATCH_1})
      elseif(all MATCHES " T (\\?${name}@@[^\n]*)\n")  # Microsoft's C++ names
        set(mangled ${CMAKE_MATCH_1})
      elseif(bytes AND all MATCHES " T _${name}\n")
        string(SUBSTRING "${bytes}" 1 -1 bytes)
        set(reason "is not stdcall, so it would leave its ${bytes} bytes of arguments on the caller's stack: declare it with ZEM_CALL")
      elseif(bytes AND all MATCHES " T _${name}@([0-9]+)\n")
        string(SUBSTRING "${bytes}" 1 -1 bytes)
        set(reason "takes ${CMAKE_MATCH_1} bytes of arguments, its prototype ${bytes}: give it the prototype's parameters")
      else()
        continue()
      endif()
    endif()
    if(mangled)
      set(reason "has C++ linkage (${mangled}): declare it extern \"C\"")
    endif()
    list(APPEND reasons "${name} ${reason}")
  endforeach()
  if(reasons)
    if(DEFINED ZEMLINK_CHECK_MODULE)
      file(REMOVE ${ZEMLINK_CHECK_MODULE})
    endif()
    list(JOIN reasons "\n  " reasons)
    message(FATAL_ERROR "zemlink_add_module(${ZEMLINK_CHECK_NAME}): the module does not export the entries of its "
      "export list as the library calls them:\n  ${reasons}\nDefine each entry with ZEM_MODULE_ENTRY(Name) of "
      "zemlink_module.h, which gives all of it, or leave it out of ENTRIES.")
  endif()
  return()
endif()

if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../api/zemlink_entries.h")
  set(ZEMLINK_MODULE_INCLUDE_DIR "${CMAKE_CURRENT_LIST_DIR}/../api")  # the source tree
elseif(TARGET zemlink::zemlink)
  get_target_property(ZEMLINK_MODULE_INCLUDE_DIR zemlink::zemlink INTERFACE_INCLUDE_DIRECTORIES)
else()
  message(FATAL_ERROR "zemlink_add_module: include it from the zemlink package (find_package(zemlink))")
endif()
get_filename_component(ZEMLINK_MODULE_INCLUDE_DIR "${ZEMLINK_MODULE_INCLUDE_DIR}" ABSOLUTE)
# For calls from a directory that does not see this file's variables: a
# project that adds the zemlink sources with add_subdirectory.
set_property(GLOBAL PROPERTY ZEMLINK_MODULE_INCLUDE_DIR "${ZEMLINK_MODULE_INCLUDE_DIR}")

# ZEMLINK_ENTRIES: the 60 entries in list order; ZEMLINK_ENTRIES_<group>:
# those of one group; ZEMLINK_BYTES_<entry>: the bytes its arguments take
# on the stack of 32-bit Windows, as the list of shapes gives them
# (ZEM_STACK_BYTES_<shape>), which its stdcall symbol carries.
function(_zemlink_read_lists)
  set(entries_h "${ZEMLINK_MODULE_INCLUDE_DIR}/zemlink_entries.h")
  set(opens_h "${ZEMLINK_MODULE_INCLUDE_DIR}/zemlink_opens.h")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entries_h} ${opens_h})
  set(id "[A-Za-z_0-9]+")
  file(STRINGS ${entries_h} rows REGEX "^#define ZEM_STACK_BYTES_${id} +[0-9]+$")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "ZEM_STACK_BYTES_(${id}) +([0-9]+)" _ "${row}")
    set(bytes_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  file(STRINGS ${entries_h} rows REGEX "^ +X\\(${id}, +${id}, +${id}\\)")
  string(REPLACE "\\" "" rows "${rows}")  # the macro's line ends
  set(entries "")
  set(groups "")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "X\\((${id}), +(${id}), +(${id})\\)" _ "${row}")
    set(name ${CMAKE_MATCH_1})
    set(shape ${CMAKE_MATCH_3})
    list(APPEND entries ${name})
    list(APPEND groups ${CMAKE_MATCH_2})
    list(APPEND group_${CMAKE_MATCH_2} ${name})
    if(NOT DEFINED bytes_${shape})
      message(FATAL_ERROR "zemlink_add_module: ${entries_h} gives no ZEM_STACK_BYTES_${shape} for ${name}")
    endif()
    set(ZEMLINK_BYTES_${name} ${bytes_${shape}} PARENT_SCOPE)
  endforeach()
  set(ZEMLINK_ENTRIES ${entries} PARENT_SCOPE)
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    set(ZEMLINK_ENTRIES_${group} ${group_${group}} PARENT_SCOPE)
  endforeach()

  # ZEMLINK_KINDS; ZEMLINK_REQUIRED_<kind>: the groups that open requires.
  file(STRINGS ${opens_h} rows REGEX "^ +X\\(${id}, +\"")
  string(REPLACE "\\" "" rows "${rows}")
  set(kinds "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^ +X\\((.*)\\).*$" "\\1" row "${row}")
    string(REGEX REPLACE "[ \"]" "" row "${row}")
    string(REPLACE "," ";" columns "${row}")
    list(GET columns 1 kind)
    list(SUBLIST columns 5 6 groups)
    list(REMOVE_ITEM groups No)
    list(APPEND kinds ${kind})
    set(ZEMLINK_REQUIRED_${kind} ${groups} PARENT_SCOPE)
  endforeach()
  set(ZEMLINK_KINDS ${kinds} PARENT_SCOPE)
endfunction()
_zemlink_read_lists()

# The entries that sources define with ZEM_MODULE_ENTRY(name).
function(_zemlink_scan_entries out)
  set(found "")
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    if(NOT EXISTS "${path}")
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(STRINGS "${path}" lines REGEX "ZEM_MODULE_ENTRY\\(")
    foreach(line IN LISTS lines)
      string(REGEX MATCHALL "ZEM_MODULE_ENTRY\\([A-Za-z_0-9]+\\)" uses "${line}")
      foreach(use IN LISTS uses)
        string(REGEX REPLACE "ZEM_MODULE_ENTRY\\(([A-Za-z_0-9]+)\\)" "\\1" name "${use}")
        if(name IN_LIST ZEMLINK_ENTRIES)
          list(APPEND found ${name})
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zemlink_add_module)
  cmake_parse_arguments(ARG "" "NAME;KIND" "SOURCES;ENTRIES;EXCEPT" ${ARGN})
  if(NOT ZEMLINK_ENTRIES)  # called from a folder above the one that included this file
    get_property(ZEMLINK_MODULE_INCLUDE_DIR GLOBAL PROPERTY ZEMLINK_MODULE_INCLUDE_DIR)
    _zemlink_read_lists()
  endif()
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "zemlink_add_module: NAME and SOURCES are required")
  endif()
  if(NOT ARG_KIND)
    set(ARG_KIND any)
  endif()
  if(NOT ARG_KIND STREQUAL "any" AND NOT ARG_KIND IN_LIST ZEMLINK_KINDS)
    list(JOIN ZEMLINK_KINDS ", " known)
    message(FATAL_ERROR "zemlink_add_module(${ARG_NAME}): KIND ${ARG_KIND} is none of any, ${known}")
  endif()

  # The exported entries, in list order.
  _zemlink_scan_entries(scanned ${ARG_SOURCES})
  if("ALL" IN_LIST ARG_ENTRIES)
    set(ARG_ENTRIES ${ZEMLINK_ENTRIES})
  endif()
  foreach(name IN LISTS ARG_ENTRIES ARG_EXCEPT)
    if(NOT name IN_LIST ZEMLINK_ENTRIES)
      message(FATAL_ERROR "zemlink_add_module(${ARG_NAME}): ${name} is no module entry")
    endif()
  endforeach()
  set(exported "")
  foreach(name IN LISTS ZEMLINK_ENTRIES)
    if((name IN_LIST scanned OR name IN_LIST ARG_ENTRIES) AND NOT name IN_LIST ARG_EXCEPT)
      list(APPEND exported ${name})
    endif()
  endforeach()

  if(NOT ARG_KIND STREQUAL "any")
    set(missing "")
    foreach(group IN LISTS ZEMLINK_REQUIRED_${ARG_KIND})
      foreach(name IN LISTS ZEMLINK_ENTRIES_${group})
        if(NOT name IN_LIST exported)
          list(APPEND missing ${name})
        endif()
      endforeach()
    endforeach()
    if(missing)
      list(JOIN missing ", " missing)
      message(FATAL_ERROR "zemlink_add_module(${ARG_NAME}): the ${ARG_KIND} open would refuse the module, "
        "which does not define ${missing} (define each with ZEM_MODULE_ENTRY, or name it in ENTRIES)")
    endif()
  endif()

  add_library(${ARG_NAME} MODULE ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${ZEMLINK_MODULE_INCLUDE_DIR})
  set_target_properties(${ARG_NAME} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    ZEMLINK_KIND ${ARG_KIND}
    ZEMLINK_EXPORTS "${exported}")

  if(WIN32)
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.def)
    set(body "")
    set(symbols "")  # what the objects must define, for the check before the link
    foreach(name IN LISTS exported)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(bytes ${ZEMLINK_BYTES_${name}})
        string(APPEND body "    ${name} = ${name}@${bytes}\n")
        list(APPEND symbols ${name}@${bytes})
      else()
        string(APPEND body "    ${name}\n")
        list(APPEND symbols ${name})
      endif()
    endforeach()
    # Rewritten only when it changes, so that a new configure relinks nothing.
    set(content "LIBRARY ${ARG_NAME}.dll\nEXPORTS\n${body}")
    set(old "")
    if(EXISTS ${def_file})
      file(READ ${def_file} old)
    endif()
    if(NOT old STREQUAL content)
      file(WRITE ${def_file} "${content}")
    endif()
    target_sources(${ARG_NAME} PRIVATE ${def_file})
    if(MSVC)
      # Microsoft's tools (cl, clang-cl; link, lld-link): the linker finds
      # each stdcall symbol of the .def by itself; the static runtime
      # (/MT), since the DLL runtime of Visual C++ does not come with
      # Windows.
      set_property(TARGET ${ARG_NAME} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
    else()
      target_link_options(${ARG_NAME} PRIVATE -Wl,--kill-at)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # A stdcall name of the export list that only a cdecl function
        # answers (from a library, which the check below does not see)
        # fails the link rather than the caller's stack.
        target_link_options(${ARG_NAME} PRIVATE -Wl,--disable-stdcall-fixup)
      endif()
    endif()
    # Microsoft's linkers as well take a cdecl or C++ function for an
    # entry of the .def; with their tools the check needs an nm (clang-cl
    # brings llvm-nm).
    if(CMAKE_NM AND symbols)
      list(JOIN symbols "," entries)
      add_custom_command(TARGET ${ARG_NAME} PRE_LINK
        COMMAND ${CMAKE_COMMAND} "-DZEMLINK_CHECK_OBJECTS=$<TARGET_OBJECTS:${ARG_NAME}>" -DZEMLINK_NM=${CMAKE_NM}
          -DZEMLINK_CHECK_NAME=${ARG_NAME} -DZEMLINK_CHECK_ENTRIES=${entries} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        VERBATIM)
    endif()
    if(CMAKE_C_COMPILER_ID STREQUAL "GNU" OR CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${ARG_NAME} PRIVATE -static -static-libgcc -static-libstdc++)
    endif()
  else()
    target_link_options(${ARG_NAME} PRIVATE -Wl,-Bsymbolic)
    # The export list is checked against the built module: an entry of
    # ENTRIES defined with C++ linkage or hidden would be missing silently.
    if(CMAKE_NM AND exported)
      list(JOIN exported "," entries)
      add_custom_command(TARGET ${ARG_NAME} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DZEMLINK_CHECK_MODULE=$<TARGET_FILE:${ARG_NAME}> -DZEMLINK_NM=${CMAKE_NM}
          -DZEMLINK_CHECK_NAME=${ARG_NAME} -DZEMLINK_CHECK_ENTRIES=${entries} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
        VERBATIM)
    endif()
  endif()
endfunction()

# zemlink_module_skeleton(KIND kind OUTPUT file [REPLACE])
#
# Writes the C source of a module for one open (the KIND words of
# zemlink_add_module) that builds and passes `zemlink-inspect check` as it
# stands: every entry the open requires, each defined with
# ZEM_MODULE_ENTRY, a table of links by instance number, and an answer of
# the module's own to an instance it did not give out. The entries and
# their parameters come from zemlink_entries.h and zemlink_opens.h. A
# relative OUTPUT is in the current source folder. An existing file is
# the module writer's and is left as it is; with REPLACE (for a skeleton
# in the build folder) it is written again when the lists change.
function(zemlink_module_skeleton)
  cmake_parse_arguments(ARG "REPLACE" "KIND;OUTPUT" "" ${ARGN})
  if(NOT ZEMLINK_ENTRIES)  # called from a folder above the one that included this file
    get_property(ZEMLINK_MODULE_INCLUDE_DIR GLOBAL PROPERTY ZEMLINK_MODULE_INCLUDE_DIR)
    _zemlink_read_lists()
  endif()
  if(NOT ARG_OUTPUT OR NOT ARG_KIND IN_LIST ZEMLINK_KINDS)
    list(JOIN ZEMLINK_KINDS ", " known)
    message(FATAL_ERROR "zemlink_module_skeleton: give OUTPUT and a KIND of ${known}")
  endif()
  get_filename_component(output "${ARG_OUTPUT}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS "${output}" AND NOT ARG_REPLACE)
    return()
  endif()

  # The parameter list of each shape (ZEM_PARAMS_<shape>), each entry's
  # shape, and the open's row: its name, open entry and close entry.
  set(entries_h "${ZEMLINK_MODULE_INCLUDE_DIR}/zemlink_entries.h")
  set(id "[A-Za-z_0-9]+")
  file(STRINGS ${entries_h} rows REGEX "^#define ZEM_PARAMS_${id} ")
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^#define ZEM_PARAMS_(${id}) +(.*[^ ]) *$" _ "${row}")
    set(params_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  endforeach()
  file(STRINGS ${entries_h} rows REGEX "^ +X\\(${id}, +${id}, +${id}\\)")
  string(REPLACE "\\" "" rows "${rows}")  # the macro's line ends
  foreach(row IN LISTS rows)
    string(REGEX MATCH "X\\((${id}), +${id}, +(${id})\\)" _ "${row}")
    set(shape_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  file(STRINGS "${ZEMLINK_MODULE_INCLUDE_DIR}/zemlink_opens.h" rows REGEX "^ +X\\(${id}, +\"${ARG_KIND}\"")
  string(REGEX REPLACE "[ \"]" "" row "${rows}")
  string(REPLACE "\\" "" row "${row}")
  string(REGEX REPLACE "^X\\((.*)\\).*$" "\\1" row "${row}")
  string(REPLACE "," ";" columns "${row}")
  list(GET columns 0 open)
  list(GET columns 4 close_entry)

  set(count 0)
  set(body "")
  foreach(group IN LISTS ZEMLINK_REQUIRED_${ARG_KIND})
    if(group MATCHES "^Own")
      string(APPEND body "\n/* ---- Open and close ---------------------------------------------------- */\n")
    else()
      string(APPEND body "\n/* ---- The ${group} entries ---- */\n")
    endif()
    foreach(name IN LISTS ZEMLINK_ENTRIES_${group})
      math(EXPR count "${count} + 1")
      set(shape ${shape_${name}})
      string(APPEND body "\nZEM_MODULE_ENTRY(${name})(${params_${shape}}) {\n")
      if(shape STREQUAL "Open")
        string(APPEND body "    return OpenLink(link, (const LinkParams*)params);\n}\n")
        continue()
      elseif(name STREQUAL close_entry)
        string(APPEND body "    return CloseLink(instance);\n}\n")
        continue()
      endif()
      string(APPEND body "    Link* link = FindLink(instance);\n    if (link == NULL) return SKELETON_NOT_OPEN;\n")
      # The further parameters, unused until the body is written.
      string(REPLACE "," ";" params "${params_${shape}}")
      list(REMOVE_AT params 0)
      foreach(param IN LISTS params)
        string(REGEX MATCH "${id}$" param "${param}")
        string(APPEND body "    (void)${param};\n")
      endforeach()
      string(APPEND body "    return 0;\n}\n")
    endforeach()
  endforeach()

  string(CONFIGURE [[
// SPDX-License-Identifier: Apache-2.0
/*
 * A device module for the @ARG_KIND@ open (@open@), as
 * zemlink_module_skeleton wrote it from the kit's entry list: the @count@
 * entries that open requires, each answering as an adapter with nothing to
 * do would. Replace the bodies with the adapter's work; keep the
 * prototypes, which ZEM_MODULE_ENTRY holds to the contract.
 *
 * Build it with zemlink_add_module(NAME ... KIND @ARG_KIND@ SOURCES ...) and
 * check it with `zemlink-inspect check MODULE --kind @ARG_KIND@ --calls`.
 */
#include <stddef.h>

#include <zemlink_module.h>

/* Results of this module's own. Values apart from the library's ERR_ codes
   let the application tell who refused. */
enum {
    SKELETON_NOT_OPEN = 100,     /* an instance number this module never gave out */
    SKELETON_NO_INSTANCE = 101,  /* every instance number is taken */
    SKELETON_BAD_ARGUMENT = 102  /* an open without a handle word or block */
};

/* One record per link, by instance number 1..MAX_LINKS; 0 is never given
   out. Keep a link's state here, not in globals: calls on distinct links
   may come on distinct threads at once, and the library unloads the module
   after the last close and loads it afresh at the next open. The library
   runs no two opens or closes of one kind at once, and calls on a link come
   only between its open and its close, so a plain flag does. */
#define MAX_LINKS 8
typedef struct Link {
    unsigned char open;
    /* the link's adapter state */
} Link;
static Link links[MAX_LINKS + 1];

/* The open link of an instance number, or NULL for one this module did
   not give out or has taken back: answer that with a result of the
   module's own, never trust it. */
static Link* FindLink(uint16_t instance) {
    return instance >= 1 && instance <= MAX_LINKS && links[instance].open ? &links[instance] : NULL;
}

/* params is the application's LinkParams block (zemlink_params.h), in the
   layout of this kind. Write the instance number, and nothing else, into
   the handle word: the library adds the kind bits. */
static int32_t OpenLink(LinkHandle* handle, const LinkParams* params) {
    if (handle == NULL || params == NULL) return SKELETON_BAD_ARGUMENT;
    for (uint16_t instance = 1; instance <= MAX_LINKS; ++instance) {
        if (!links[instance].open) {
            /* Open the adapter here. */
            links[instance].open = 1;
            *handle = (LinkHandle)instance;
            return 0;
        }
    }
    return SKELETON_NO_INSTANCE;
}

/* May be called with an instance that is not open. After a 0 for the last
   open link the library unloads the module at once. */
static int32_t CloseLink(uint16_t instance) {
    Link* link = FindLink(instance);
    if (link == NULL) return SKELETON_NOT_OPEN;
    /* Close the adapter here. */
    link->open = 0;
    return 0;
}

/* Each entry gets the instance number first, then the application's
   arguments at their widths. A Word32 is a number or the address of an
   application record, as the operation defines it; the library never
   reads it. */
@body@]] content @ONLY)
  set(old "")
  if(EXISTS "${output}")
    file(READ "${output}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${output}" "${content}")
  endif()
endfunction()
