# Runs the default skin tool twice into a scratch folder and fails unless
# both packages are the same bytes: the package must depend on its inputs
# alone (no time stamps, no order of a hash map, no leftover state).
#   cmake -DTOOL=make_default_skin -DARGS="--regular;...;" -DSCRATCH=dir -P SameBytes.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
foreach(run first second)
  execute_process(COMMAND "${TOOL}" ${ARGS} --out "${SCRATCH}/${run}.ys2" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "make_default_skin failed on its ${run} run")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/first.ys2" "${SCRATCH}/second.ys2"
                RESULT_VARIABLE differ)
file(REMOVE_RECURSE "${SCRATCH}")
if(differ)
  message(FATAL_ERROR "two runs of make_default_skin wrote different packages")
endif()
