# run(COMMAND...): runs a command, its output in `out`; fails the script
# with what it printed where it fails. Included by the scripts beside it.
macro(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}\n${err}")
  endif()
endmacro()
