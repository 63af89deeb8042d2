# cmake -DMAP=build/layering-map.cmake -DSOURCE_DIR=. -P CheckLayering.cmake
# Fails when a file of a target in src/ includes a header of a library that
# its own target does not link, directly or through the libraries it links.
# Which target owns each file and what it links comes from the map the build
# writes from its targets (tiva_layering_map), so this check keeps no list of
# its own. A header belongs to the library that lists it (each .cpp file's
# header goes with it; see tiva_library).
cmake_minimum_required(VERSION 3.20)
if(NOT MAP OR NOT EXISTS "${MAP}" OR NOT SOURCE_DIR)
  message(FATAL_ERROR "layering: give MAP (the build's layering-map.cmake) and SOURCE_DIR")
endif()
include(${MAP})

foreach(target ${targets})
  foreach(path ${files_${target}})
    set(owner_${path} ${target})
  endforeach()
endforeach()

set(faults 0)
set(checked 0)
foreach(target ${targets})
  # Everything the target links, through the whole graph.
  set(reach ${target})
  set(pending ${links_${target}})
  while(pending)
    list(POP_FRONT pending next)
    if(NOT next IN_LIST reach)
      list(APPEND reach ${next})
      list(APPEND pending ${links_${next}})
    endif()
  endwhile()
  foreach(path ${files_${target}})
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${SOURCE_DIR}/${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      set(owner "${owner_src/${header}}")
      if(owner AND NOT owner IN_LIST reach)
        message("layering: ${path} (${target}) includes ${header} of ${owner}, which ${target} does not link")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH targets count)
if(faults GREATER 0)
  message(FATAL_ERROR "layering: ${faults} include(s) cross the library graph")
endif()
message("layering: the ${checked} files of ${count} targets include only headers of libraries they link")
