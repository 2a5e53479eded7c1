# The engine's public face, checked (run as the test engine_public_face):
#  - the programs, ui/, report/ and tools/ include from database/ only database/database.h and
#    the headers it offers (those it includes, and theirs, within database/);
#  - every header of the engine's private parts (database/storage/, database/sql/) includes
#    database/engine_private.h, which stops a build that is not the engine's own.
#
#   cmake -DSOURCE_DIR=<project root> -P check_public_face.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The database/ headers that `file` includes.
function(database_includes file out)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"database/")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"(database/[^\"]+)\".*" "\\1" header "${line}")
    list(APPEND found "${header}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# What database/database.h offers: itself and everything it includes, transitively.
set(offered "database/database.h")
set(queue "database/database.h")
while(queue)
  list(POP_FRONT queue current)
  database_includes("${current}" next)
  foreach(header IN LISTS next)
    if(NOT header IN_LIST offered AND EXISTS "${SOURCE_DIR}/${header}")
      list(APPEND offered "${header}")
      list(APPEND queue "${header}")
    endif()
  endforeach()
endwhile()

set(failures "")
foreach(layer examiner test ui report tools)
  file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.cpp"
       "${SOURCE_DIR}/${layer}/*.h")
  foreach(source IN LISTS sources)
    database_includes("${source}" headers)
    foreach(header IN LISTS headers)
      if(NOT header IN_LIST offered)
        list(APPEND failures "${source} includes ${header}, which database/database.h does not offer")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB private RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/database/storage/*.h"
     "${SOURCE_DIR}/database/sql/*.h")
foreach(header IN LISTS private)
  database_includes("${header}" headers)
  if(NOT "database/engine_private.h" IN_LIST headers)
    list(APPEND failures "${header} is private to the engine but does not include database/engine_private.h")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The engine's public face is broken:\n  ${text}")
endif()
list(LENGTH offered count)
message(STATUS "Public face: ${count} headers offered by database/database.h; nothing else used")
