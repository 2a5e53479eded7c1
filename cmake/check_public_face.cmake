# The layers and the engine's public face, checked (run as the test engine_public_face):
#  - each layer's sources include from the project's other folders only from the layers it may
#    use (the table below): no arrow runs back up, no program uses the admin tool, and neither
#    program uses the other;
#  - those layers include from database/ only database/database.h and the headers it offers
#    (those it includes, and theirs, within database/);
#  - every header of the engine's private parts (database/storage/ with its engines files/ and
#    server/, database/sql/) includes database/engine_private.h, which stops a build that is not
#    the engine's own;
#  - no header or source of one storage engine (database/storage/files/, database/storage/server/)
#    includes one of the other: each stands on database/storage/ alone.
#
#   cmake -DSOURCE_DIR=<project root> -P check_public_face.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The layers above the engine and the folders each may include from, besides its own.
set(layers ui report exchange tools programs/test programs/examiner)
set(uses_ui database)
set(uses_report database ui)
# The formats are QtCore only, but for the pages of the question statistics (their PDF and the
# examiner's preview of them), which are a library of their own over the report pack.
set(uses_exchange database report)
set(uses_tools database exchange)
set(uses_programs/test database exchange ui report)
set(uses_programs/examiner database exchange ui report)
# The folders an include is checked against: every layer, and what no layer may use.
set(folders database ${layers} tests bench fuzz)

# The headers that `file` includes from the folder `folder`.
function(includes_from file folder out)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"${folder}/")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"(${folder}/[^\"]+)\".*" "\\1" header "${line}")
    list(APPEND found "${header}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# What database/database.h offers: itself and everything it includes, transitively.
set(offered "database/database.h")
set(queue "database/database.h")
while(queue)
  list(POP_FRONT queue current)
  includes_from("${current}" database next)
  foreach(header IN LISTS next)
    if(NOT header IN_LIST offered AND EXISTS "${SOURCE_DIR}/${header}")
      list(APPEND offered "${header}")
      list(APPEND queue "${header}")
    endif()
  endforeach()
endwhile()

set(failures "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.cpp"
       "${SOURCE_DIR}/${layer}/*.h")
  foreach(source IN LISTS sources)
    foreach(folder IN LISTS folders)
      includes_from("${source}" "${folder}" headers)
      if(NOT headers OR folder STREQUAL layer)
        continue()
      endif()
      list(GET headers 0 header)
      if(NOT folder IN_LIST uses_${layer})
        list(JOIN uses_${layer} ", " allowed)
        list(APPEND failures "${source} includes ${header}: ${layer}/ may use only ${allowed}")
      elseif(folder STREQUAL "database")
        foreach(header IN LISTS headers)
          if(NOT header IN_LIST offered)
            list(APPEND failures "${source} includes ${header}, which database/database.h does not offer")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE private RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/database/storage/*.h"
     "${SOURCE_DIR}/database/sql/*.h")
foreach(header IN LISTS private)
  includes_from("${header}" database headers)
  if(NOT "database/engine_private.h" IN_LIST headers)
    list(APPEND failures "${header} is private to the engine but does not include database/engine_private.h")
  endif()
endforeach()

# The two storage engines stand side by side on database/storage/: neither includes the other.
foreach(engine files server)
  set(other server)
  if(engine STREQUAL "server")
    set(other files)
  endif()
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/database/storage/${engine}/*.h"
       "${SOURCE_DIR}/database/storage/${engine}/*.cpp")
  foreach(source IN LISTS sources)
    includes_from("${source}" "database/storage/${other}" headers)
    foreach(header IN LISTS headers)
      list(APPEND failures "${source} includes ${header}: one storage engine never uses the other")
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The layers or the engine's public face are broken:\n  ${text}")
endif()
list(LENGTH offered count)
message(STATUS "Public face: ${count} headers offered by database/database.h; nothing else used")
