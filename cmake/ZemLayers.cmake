# SPDX-License-Identifier: Apache-2.0
# A layer includes only layers below it: the configure stops on an
# #include of a source file that reaches into a layer it must not know.
# Each rule: the layer's folder | the folders it must not include | the
# folders among those it may include after all.
set(ZEM_LAYER_RULES
  "core/os|core/ links/ forward/ tools/ modules/ platform/|core/os/"
  "core|links/ forward/ tools/ modules/|"
  "platform|links/ forward/ tools/ modules/|"
  "modules|core/ links/ forward/ tools/|core/os/")

function(zem_check_layers root)
  set(faults "")
  foreach(rule IN LISTS ZEM_LAYER_RULES)
    string(REPLACE "|" ";" rule "${rule}")
    list(GET rule 0 layer)
    list(GET rule 1 forbidden)
    list(GET rule 2 allowed)
    separate_arguments(forbidden UNIX_COMMAND "${forbidden}")
    separate_arguments(allowed UNIX_COMMAND "${allowed}")
    file(GLOB_RECURSE sources RELATIVE ${root} ${root}/${layer}/*.c ${root}/${layer}/*.cpp
         ${root}/${layer}/*.h ${root}/${layer}/*.hpp)
    foreach(source IN LISTS sources)
      file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header "${line}")
        set(reach "")
        foreach(folder IN LISTS forbidden)
          string(FIND "${header}" "${folder}" at)
          if(at EQUAL 0)
            set(reach ${folder})
          endif()
        endforeach()
        foreach(folder IN LISTS allowed)
          string(FIND "${header}" "${folder}" at)
          if(at EQUAL 0)
            set(reach "")
          endif()
        endforeach()
        if(reach)
          list(APPEND faults "${source} includes ${header}: ${layer}/ must not include ${reach}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "A layer includes a layer above it:\n  ${faults}")
  endif()
endfunction()
zem_check_layers(${PROJECT_SOURCE_DIR})
