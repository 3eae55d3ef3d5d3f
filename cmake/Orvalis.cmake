# Helpers shared by the areas' CMakeLists.txt.

# Options for test code.  gcc 12's optimizer misreads the copies it inlines
# from std::basic_string (operator+ chains that start from a temporary,
# replace) and reports -Warray-bounds, -Wrestrict, -Wstringop-overflow and
# -Wstringop-overread at offsets no string reaches: known false positives of
# that compiler.  Tests build strings that way all over, so in optimized
# builds with gcc 12 their code is spared those four warnings.  The same
# compiler reports -Wuse-after-free where a test reads a reference count
# after handing a holder its own object: the release it follows deletes only
# on a count of zero, which that path never reaches.  The program's own code
# avoids these patterns and keeps the warnings, and so does every Debug
# build, where the sanitizers watch for real overruns and freed memory.  The
# tools and benchmarks, which drive the libraries as the tests do and grow
# small byte vectors from empty (the map writer's sinks), are spared them too.
set(ORVALIS_GCC12_FALSE_POSITIVES "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  foreach(warning array-bounds restrict stringop-overflow stringop-overread use-after-free)
    list(APPEND ORVALIS_GCC12_FALSE_POSITIVES "$<$<NOT:$<CONFIG:Debug>>:-Wno-${warning}>")
  endforeach()
endif()
set(ORVALIS_TEST_CXX_OPTIONS ${ORVALIS_GCC12_FALSE_POSITIVES})
# In the optimized builds the test code itself (the test files, the areas'
# test-support libraries and their shared precompiled header) is compiled
# without optimisation: the library code the tests drive is compiled as it
# ships, and optimising GoogleTest's templates and the tests' own code would
# double the optimized suite's build for nothing the suite tests.
list(APPEND ORVALIS_TEST_CXX_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O0>")
list(APPEND ORVALIS_TEST_CXX_OPTIONS ${ORVALIS_NO_FUZZ_COVERAGE} ${ORVALIS_DRIVER_DEBUG_OPTIONS})
# The tools and benchmarks drive the libraries as the tests do.
set(ORVALIS_TOOL_CXX_OPTIONS ${ORVALIS_GCC12_FALSE_POSITIVES} ${ORVALIS_NO_FUZZ_COVERAGE}
                             ${ORVALIS_DRIVER_DEBUG_OPTIONS})

# orvalis_area(NAME <lib> [WHOLE_ARCHIVE] [LINKS <libs>...] [TEST_LINKS <libs>...]
#              [FUZZ_LINKS <libs>...] [OWN_PROCESS <folders>...])
# Builds one static library from every .cpp below the current source folder
# except tests, fuzz targets, program entries (*_main.cpp) and the
# test-support folder, and one test executable, <lib>_tests, of every
# *_test.cpp file below it: one per area, not per folder, so that its files
# batch together and it links once (ctest runs the large ones in shards).  A
# folder named "testing" becomes the support library <lib>_testing that the
# tests link.  The tests of a folder named in OWN_PROCESS (relative to the
# area) make an executable of their own, <lib>_<folder>_tests, for tests that
# need a process to themselves: those that own a process-wide registry that
# the area's other tests leave entries in.
#
# With ORVALIS_FUZZ, every <name>_fuzz.cpp beside the reader it fuzzes becomes
# the libFuzzer target <name>_fuzz, an entry of the one fuzz executable
# (orvalis_fuzz_executable) that needs <lib> and FUZZ_LINKS; it runs as
# <build>/fuzz/<name>_fuzz, and its seed corpus is the folder
# testdata/<name>_fuzz/ beside it.
#
# WHOLE_ARCHIVE: every program that links <lib> gets all of its units, even
# those nothing refers to.  Areas whose units register themselves through
# static initialisers (event and module class ids, named skin images, tables
# filled at start-up) need it: the linker would otherwise drop those units
# and their registrations with them.
function(orvalis_area)
  cmake_parse_arguments(A "WHOLE_ARCHIVE" "NAME" "LINKS;TEST_LINKS;FUZZ_LINKS;OWN_PROCESS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_fuzz\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/testing/")
  # A program's entry (<name>_main.cpp) is its executable's own unit.
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources AND A_WHOLE_ARCHIVE)
    add_library(${A_NAME}_archive STATIC ${sources})
    target_include_directories(${A_NAME}_archive PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME}_archive PUBLIC ${A_LINKS})
    add_library(${A_NAME} INTERFACE)
    target_link_libraries(${A_NAME} INTERFACE
                          "$<LINK_LIBRARY:WHOLE_ARCHIVE,${A_NAME}_archive>")
    orvalis_library_units(${A_NAME}_archive)
  elseif(sources)
    add_library(${A_NAME} STATIC ${sources})
    target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC ${A_LINKS})
    orvalis_library_units(${A_NAME})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_LINKS})
  endif()

  if(ORVALIS_FUZZ)
    file(GLOB_RECURSE fuzzers CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
    foreach(src ${fuzzers})
      get_filename_component(target ${src} NAME_WE)
      orvalis_fuzz_entry(${target} ${src})
      target_link_libraries(${target} PUBLIC ${A_NAME} ${A_FUZZ_LINKS})
      # Compiled as the libraries are, the target shares their parsed
      # standard headers.
      target_precompile_headers(${target} REUSE_FROM orvalis_lib_pch)
    endforeach()
  endif()

  if(NOT ORVALIS_TESTS)
    return()
  endif()

  set(support "")
  file(GLOB_RECURSE support_sources CONFIGURE_DEPENDS ${dir}/testing/*.cpp)
  list(FILTER support_sources EXCLUDE REGEX "_test\\.cpp$")
  # A test tool's entry (<name>_main.cpp) is its executable's own unit.
  list(FILTER support_sources EXCLUDE REGEX "_main\\.cpp$")
  if(support_sources)
    add_library(${A_NAME}_testing STATIC ${support_sources})
    target_link_libraries(${A_NAME}_testing PUBLIC ${A_NAME} GTest::gtest)
    target_compile_options(${A_NAME}_testing PRIVATE ${ORVALIS_TEST_CXX_OPTIONS})
    set(support ${A_NAME}_testing)
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(folder ${A_OWN_PROCESS})
    file(GLOB_RECURSE own CONFIGURE_DEPENDS ${dir}/${folder}/*_test.cpp)
    if(own)
      list(REMOVE_ITEM tests ${own})
      string(REPLACE "/" "_" name "${folder}")
      orvalis_test_executable(${A_NAME}_${name}_tests "${own}" ${A_NAME} ${support} ${A_TEST_LINKS})
    endif()
  endforeach()
  if(tests)
    orvalis_test_executable(${A_NAME}_tests "${tests}" ${A_NAME} ${support} ${A_TEST_LINKS})
  endif()
endfunction()

# orvalis_fuzz_entry(<target> <sources>...)
# A fuzz target is not an executable of its own: each would link most of the
# libraries (the whole-archive areas pull in much of the program), and the
# test tree's hundred and more of them took gigabytes and minutes to link.
# The target is an object library of its units instead, in which
# LLVMFuzzerTestOneInput is renamed orvalisFuzzEntry_<target>; what it links
# (PUBLIC), the one executable links.  The target's folder may add sources,
# definitions and dependencies to it as to any target.
function(orvalis_fuzz_entry target)
  add_library(${target} OBJECT ${ARGN})
  target_compile_definitions(${target} PRIVATE LLVMFuzzerTestOneInput=orvalisFuzzEntry_${target})
  set_property(GLOBAL APPEND PROPERTY ORVALIS_FUZZ_ENTRIES ${target})
endfunction()

# orvalis_fuzz_executable(): once all areas are read, links every fuzz
# target's entry into <build>/fuzz/orvalis_fuzzers, beside a unit written
# here that defines libFuzzer's hooks and runs the entry the executable was
# started as, and makes <build>/fuzz/<target> a link to it for each target.
# The links keep the targets' names for everything that starts them: the
# test command, scripts/fuzz.sh, and libFuzzer itself, whose -jobs and -fork
# start argv[0] again.
function(orvalis_fuzz_executable)
  get_property(entries GLOBAL PROPERTY ORVALIS_FUZZ_ENTRIES)
  if(NOT entries)
    return()
  endif()
  list(SORT entries)
  set(declarations "")
  set(table "")
  foreach(entry ${entries})
    string(APPEND declarations "int orvalisFuzzEntry_${entry}(const std::uint8_t* data, std::size_t size);\n")
    string(APPEND table "    {\"${entry}\", orvalisFuzzEntry_${entry}},\n")
  endforeach()
  set(dispatcher ${PROJECT_BINARY_DIR}/generated/fuzz/FuzzDispatch.cpp)
  # Written only when the list of targets changes, so that a new cmake run
  # compiles and links nothing again.
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzDispatch.cpp.in ${dispatcher} @ONLY)
  add_executable(orvalis_fuzzers ${dispatcher})
  # The dispatcher is no reader: a run never steers by it.
  set_source_files_properties(${dispatcher} PROPERTIES COMPILE_OPTIONS "${ORVALIS_NO_FUZZ_COVERAGE}")
  target_link_libraries(orvalis_fuzzers PRIVATE ${entries})
  target_link_options(orvalis_fuzzers PRIVATE -fsanitize=fuzzer)
  set(folder ${PROJECT_BINARY_DIR}/fuzz)
  set_target_properties(orvalis_fuzzers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  set(links "")
  foreach(entry ${entries})
    list(APPEND links ${folder}/${entry})
  endforeach()
  string(REPLACE ";" "," names "${entries}")
  # The links are the link step's by-products: a missing one is made again.
  add_custom_command(TARGET orvalis_fuzzers POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DEXECUTABLE=orvalis_fuzzers -DNAMES=${names}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzLinks.cmake
    BYPRODUCTS ${links}
    VERBATIM)
  if(ORVALIS_TESTS)
    list(GET entries 0 first)
    list(GET entries -1 last)
    add_test(NAME fuzz_dispatch
             COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DFIRST=${first} -DLAST=${last}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/FuzzDispatchCheck.cmake)
  endif()
endfunction()

# orvalis_test_executable(<exe> <files> <libs>...)
function(orvalis_test_executable exe files)
  add_executable(${exe} ${files})
  target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  target_precompile_headers(${exe} REUSE_FROM orvalis_test_pch)
  orvalis_unity_tests(${exe})
  target_compile_options(${exe} PRIVATE ${ORVALIS_TEST_CXX_OPTIONS})
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${exe} PRIVATE -fpch-preprocess)
  endif()
  orvalis_add_gtest(${exe})
endfunction()

# Test files of one executable are compiled a batch at a time: most of a test
# unit's cost is compiling the same headers, templates and inline functions as
# its neighbours, under the sanitizers at that, and a batch pays for them once.
# One batch is one unit, so two files that define a helper of the same name
# (an anonymous namespace does not keep them apart) go to different batches:
# scripts/unity_groups.py reads the names and sorts the files when cmake runs.
# ORVALIS_UNITY_TESTS=OFF compiles each file on its own.
option(ORVALIS_UNITY_TESTS "Compile the test files in batches" ON)
set(ORVALIS_UNITY_BATCH 8 CACHE STRING "Most files in one batch")
function(orvalis_unity_tests exe)
  if(NOT ORVALIS_UNITY_TESTS)
    return()
  endif()
  orvalis_unity_sources(${exe} "_test\\.cpp$")
endfunction()

# The libraries' own units are batched the same way in the sanitized builds
# (the test and fuzz builds), where compiling them is most of the build.  The
# build users run compiles each file on its own, and the optimized suite
# (scripts/test-release.sh) tests that form, so a batch can hide nothing from
# both: a helper of one file that another file's code would pick up, or an
# order of initialisation that only a batch fixes.
if(ORVALIS_SANITIZE)
  set(unity_libs_default ON)
else()
  set(unity_libs_default OFF)
endif()
option(ORVALIS_UNITY_LIBS "Compile the libraries' files in batches" ${unity_libs_default})
# Parsing the standard library's headers is most of what the front end does
# for a library unit, batched or not: they are parsed once, here, and every
# library unit of every build starts from them (the fuzz targets too).  Since
# every build does so, no build of ours can miss a standard header that a
# unit leans on; the header check (scripts/check_headers.py) sees to it that
# each header of ours still includes what it uses.
set(ORVALIS_STD_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <functional> <limits> <map> <memory> <mutex> <new> <optional> <set> <string>
  <string_view> <thread> <utility> <vector>)
add_library(orvalis_lib_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/LibPch.cpp)
target_precompile_headers(orvalis_lib_pch PRIVATE ${ORVALIS_STD_PCH_HEADERS})
# The libraries beside the product (the map file writer, the tools') start
# from the same headers, compiled with the tools' options.
add_library(orvalis_tool_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/LibPch.cpp)
target_compile_options(orvalis_tool_pch PRIVATE ${ORVALIS_TOOL_CXX_OPTIONS})
target_precompile_headers(orvalis_tool_pch PRIVATE ${ORVALIS_STD_PCH_HEADERS})
# orvalis_library_units(<lib> [<pch target>]): the libraries beside the
# product, compiled with the tools' options, take orvalis_tool_pch.
function(orvalis_library_units lib)
  set(pch orvalis_lib_pch)
  if(ARGC GREATER 1)
    set(pch ${ARGV1})
  endif()
  target_precompile_headers(${lib} REUSE_FROM ${pch})
  if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${lib} PRIVATE -fpch-preprocess)
  endif()
  if(ORVALIS_UNITY_LIBS)
    orvalis_unity_sources(${lib} "\\.cpp$")
  endif()
endfunction()

# Enters the target's files that match <pattern> into the manifest that
# orvalis_unity_groups sorts, and compiles the target in batches.
function(orvalis_unity_sources target pattern)
  get_target_property(files ${target} SOURCES)
  list(FILTER files INCLUDE REGEX "${pattern}")
  list(SORT files)
  list(LENGTH files count)
  if(count LESS 2)
    return()
  endif()
  foreach(file ${files})
    set_property(GLOBAL APPEND_STRING PROPERTY ORVALIS_UNITY_MANIFEST "${target} ${file}\n")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ORVALIS_UNITY_TARGETS ${target})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# Sorts every batched executable's files in one run of the script, once all
# areas are read (a run per executable would cost the configure minutes).
function(orvalis_unity_groups)
  get_property(targets GLOBAL PROPERTY ORVALIS_UNITY_TARGETS)
  if(NOT targets)
    return()
  endif()
  # The fuzz build has no tests, and found no Python for them.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(manifest GLOBAL PROPERTY ORVALIS_UNITY_MANIFEST)
  set(manifest_file ${PROJECT_BINARY_DIR}/unity_tests.txt)
  file(WRITE ${manifest_file} "${manifest}")
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/unity_groups.py
            --batch ${ORVALIS_UNITY_BATCH} --manifest ${manifest_file}
    OUTPUT_VARIABLE groups RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/unity_groups.py failed")
  endif()
  string(REGEX REPLACE "\n$" "" groups "${groups}")
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(line ${groups})
    string(REGEX MATCH "^(.*) (([^ ]+)_[0-9]+)$" _ "${line}")
    set(file ${CMAKE_MATCH_1})
    set(group ${CMAKE_MATCH_2})
    set(exe ${CMAKE_MATCH_3})
    set_source_files_properties(${file} TARGET_DIRECTORY ${exe} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()

# orvalis_add_gtest(<exe> [PREFIX <name prefix>] [SHARDS <n>])
# Registers a GoogleTest executable with CTest as one process (or <n> shards
# that CTest runs side by side) instead of one process per test: under the
# sanitizers every process costs most of a CPU-second before its first test
# runs.  The binaries pass as one process, shuffled and repeated; a test that
# needs a process of its own makes one (death tests do).  CTest keeps every
# test's name and output in Testing/Temporary/LastTest.log and prints a failed
# shard's output with --output-on-failure.
#
# The longest binaries are split so that no one of them holds up a run on two
# cores; ORVALIS_TEST_SHARDS names them with their shard count.
set(ORVALIS_TEST_SHARDS "graphics_tests=8;map_tests=3;base_tests=3;demoatlas_tests=4;skin_tests=2;program_tests=2")
# What each large binary takes in one process under the sanitizers, in
# seconds, roughly.  A fresh tree has no times of its own, and ctest would
# start the tests in the order they are declared, so a long shard could start
# last and run alone; as each shard's cost these let ctest start the longest
# first.  Once a tree has run, ctest goes by the times it measured there.
set(ORVALIS_TEST_SECONDS "graphics_tests=200;map_tests=57;base_tests=46;demoatlas_tests=100;skin_tests=38;program_tests=35;routing_tests=100;screens_tests=90;render_tests=28;ui_tests=14;app_tests=9;settings_tests=7")
function(orvalis_add_gtest exe)
  cmake_parse_arguments(G "" "PREFIX;SHARDS" "" ${ARGN})
  if(NOT G_SHARDS)
    set(G_SHARDS 1)
    foreach(pair ${ORVALIS_TEST_SHARDS})
      if(pair MATCHES "^${exe}=([0-9]+)$")
        set(G_SHARDS ${CMAKE_MATCH_1})
      endif()
    endforeach()
  endif()
  set(cost 0)
  foreach(pair ${ORVALIS_TEST_SECONDS})
    if(pair MATCHES "^${exe}=([0-9]+)$")
      math(EXPR cost "${CMAKE_MATCH_1} / ${G_SHARDS}")
    endif()
  endforeach()
  if(G_SHARDS EQUAL 1)
    add_test(NAME ${G_PREFIX}${exe} COMMAND ${exe} --gtest_color=no)
    set_tests_properties(${G_PREFIX}${exe} PROPERTIES TIMEOUT 1200 COST ${cost})
    return()
  endif()
  math(EXPR last "${G_SHARDS} - 1")
  foreach(i RANGE ${last})
    set(name ${G_PREFIX}${exe}.${i})
    add_test(NAME ${name} COMMAND ${exe} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT 1200 COST ${cost}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${G_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

find_package(Threads REQUIRED)

# Every test unit parses GoogleTest's large header, most of the standard
# library's and the headers of ours that the tests include most: they are
# compiled once, here, and every test executable reuses them.  Test code is
# compiled only by these builds, always with this prefix, so a test file that
# leans on it breaks nothing.
if(ORVALIS_TESTS)
  find_package(GTest REQUIRED)
  add_library(orvalis_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/TestPch.cpp)
  target_link_libraries(orvalis_test_pch PRIVATE GTest::gtest)
  target_include_directories(orvalis_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(orvalis_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <array> <atomic> <chrono> <climits> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <fstream> <functional> <limits> <map> <memory> <mutex> <new> <optional> <random> <set>
    <string> <string_view> <thread> <utility> <vector>
    ${PROJECT_SOURCE_DIR}/base/system/Exception.h ${PROJECT_SOURCE_DIR}/base/text/String.h
    ${PROJECT_SOURCE_DIR}/graphics/raster/core/Painter.h)
  target_compile_options(orvalis_test_pch PRIVATE ${ORVALIS_TEST_CXX_OPTIONS})
endif()
