# cmake -DFOLDER=<dir> -DEXECUTABLE=<name> -DNAMES=<a_fuzz,b_fuzz,...> -P FuzzLinks.cmake
# Makes <FOLDER>/<name> a link to the fuzz executable beside it for each
# name, and removes what an older tree left there under a target's name that
# is gone (a link, or an executable of its own from before the targets shared
# one).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" NAMES "${NAMES}")
file(GLOB present LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*_fuzz)
foreach(name ${present})
  if(NOT name IN_LIST NAMES)
    file(REMOVE ${FOLDER}/${name})
  endif()
endforeach()
foreach(name ${NAMES})
  # Relative, so that the tree still works where it is moved or mounted.
  file(CREATE_LINK ${EXECUTABLE} ${FOLDER}/${name} SYMBOLIC)
endforeach()
