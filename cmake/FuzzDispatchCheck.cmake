# cmake -DFOLDER=<build>/fuzz -DFIRST=<target> -DLAST=<target> -P FuzzDispatchCheck.cmake
# The fuzz executable refuses a name that is no target's with status 2 and
# the list of targets, and runs through the links of the first and the last
# target of that list (the seed replays of the test command run every link).
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${FOLDER}/orvalis_fuzzers -runs=0
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "orvalis_fuzzers under its own name ended with ${status}, not 2:\n${err}")
endif()
foreach(expected "no fuzz target is named \"orvalis_fuzzers\"" "\n  ${FIRST}\n" "\n  ${LAST}\n")
  string(FIND "${err}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "orvalis_fuzzers under its own name did not say \"${expected}\":\n${err}")
  endif()
endforeach()

foreach(target ${FIRST} ${LAST})
  # One run of the empty input.
  execute_process(COMMAND ${FOLDER}/${target} -runs=0
                  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${target} ended with ${status}:\n${err}")
  endif()
endforeach()
