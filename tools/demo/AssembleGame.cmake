# Lays out the demo game's data folder: a fresh GAME_DATA holding a copy of every file of
# SOURCE_DATA (the hand-written files of data/), then every file the asset makers wrote into
# STAGING except those in the PACKED folders (comma-separated), which go into the pk3 instead.
# Run as: cmake -DSOURCE_DATA=... -DSTAGING=... -DGAME_DATA=... -DPACKED=models,textures -P AssembleGame.cmake
foreach(variable SOURCE_DATA STAGING GAME_DATA PACKED)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "AssembleGame.cmake needs -D${variable}=...")
  endif()
endforeach()
string(REPLACE "," ";" packed_folders "${PACKED}")

# Files of an earlier build that no maker writes any more must not linger.
file(REMOVE_RECURSE "${GAME_DATA}")
file(MAKE_DIRECTORY "${GAME_DATA}")

file(GLOB_RECURSE source_files LIST_DIRECTORIES false RELATIVE "${SOURCE_DATA}" "${SOURCE_DATA}/*")
foreach(name IN LISTS source_files)
  configure_file("${SOURCE_DATA}/${name}" "${GAME_DATA}/${name}" COPYONLY)
endforeach()

file(GLOB_RECURSE made_files LIST_DIRECTORIES false RELATIVE "${STAGING}" "${STAGING}/*")
foreach(name IN LISTS made_files)
  set(loose TRUE)
  foreach(folder IN LISTS packed_folders)
    string(FIND "${name}" "${folder}/" at)
    if(at EQUAL 0)
      set(loose FALSE)
    endif()
  endforeach()
  if(loose)
    configure_file("${STAGING}/${name}" "${GAME_DATA}/${name}" COPYONLY)
  endif()
endforeach()
