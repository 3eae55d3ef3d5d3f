# Places the map files of the demo atlas beside the executable, for the
# program's first start to install:
#     cmake -DFROM=<the atlas the build wrote> -DTO=<folder beside the executable> -P PlaceDemoAtlas.cmake
# What the program reads goes: the maps and the atlas's own index, which
# carries the address tables no map holds; the program installs them as a
# sub-atlas and merges that index into the one it builds over its maps
# folder.  The exports are for other programs.  A file copied before is
# copied again only when it changed, and one the atlas no longer holds goes.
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
  if(extension IN_LIST map_extensions OR name STREQUAL "Index.078.yti")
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
