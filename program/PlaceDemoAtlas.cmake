# Places the map files of the demo atlas beside the executable, for the
# program's first start to install:
#     cmake -DFROM=<the atlas the build wrote> -DTO=<folder beside the executable> -P PlaceDemoAtlas.cmake
# Only what the program reads as maps goes: the atlas's index is built by
# the program over the folder it installs into, and the exports are for
# other programs.  A file copied before is copied again only when it
# changed, and one the atlas no longer holds goes.
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "no demo atlas at ${FROM}")
endif()
set(map_extensions .ym2 .ym3 .ym7 .ytx .y3d .ysm)
file(GLOB entries LIST_DIRECTORIES false RELATIVE "${FROM}" "${FROM}/*")
set(placed "")
foreach(name ${entries})
  get_filename_component(extension "${name}" LAST_EXT)
  string(TOLOWER "${extension}" extension)
  if(extension IN_LIST map_extensions)
    file(COPY_FILE "${FROM}/${name}" "${TO}/${name}" ONLY_IF_DIFFERENT)
    list(APPEND placed "${name}")
  endif()
endforeach()
if(NOT placed)
  message(FATAL_ERROR "the demo atlas at ${FROM} holds no map")
endif()
file(GLOB present LIST_DIRECTORIES false RELATIVE "${TO}" "${TO}/*")
foreach(name ${present})
  if(NOT name IN_LIST placed)
    file(REMOVE "${TO}/${name}")
  endif()
endforeach()
