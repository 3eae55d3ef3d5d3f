# Helpers shared by the areas' CMakeLists.txt.

# orvalis_area(NAME <lib> DIR <dir> [LINKS <libs>...])
# Builds one static library from every .cpp below DIR except tests and the
# test-support folder, and one test executable per folder that holds
# *_test.cpp files, named <lib>_<folder>_tests.  A folder named "testing"
# becomes the support library <lib>_testing that the tests link.
function(orvalis_area)
  cmake_parse_arguments(A "" "NAME" "LINKS;TEST_LINKS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/testing/")
  if(sources)
    add_library(${A_NAME} STATIC ${sources})
    target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC ${A_LINKS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_LINKS})
  endif()

  if(NOT ORVALIS_TESTS)
    return()
  endif()

  set(support "")
  file(GLOB_RECURSE support_sources CONFIGURE_DEPENDS ${dir}/testing/*.cpp)
  if(support_sources)
    add_library(${A_NAME}_testing STATIC ${support_sources})
    target_link_libraries(${A_NAME}_testing PUBLIC ${A_NAME} GTest::gtest)
    set(support ${A_NAME}_testing)
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  set(folders "")
  foreach(t ${tests})
    get_filename_component(d ${t} DIRECTORY)
    list(APPEND folders ${d})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(d ${folders})
    file(RELATIVE_PATH rel ${dir} ${d})
    string(REPLACE "/" "_" rel "${rel}")
    if(rel STREQUAL "")
      set(exe ${A_NAME}_tests)
    else()
      set(exe ${A_NAME}_${rel}_tests)
    endif()
    file(GLOB folder_tests CONFIGURE_DEPENDS ${d}/*_test.cpp)
    add_executable(${exe} ${folder_tests})
    target_link_libraries(${exe} PRIVATE ${A_NAME} ${support} ${A_TEST_LINKS}
                          GTest::gtest GTest::gtest_main Threads::Threads)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()

find_package(Threads REQUIRED)
