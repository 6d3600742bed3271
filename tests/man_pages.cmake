# Renders each man page with groff's warnings on; any output on standard
# error fails. Run by ctest with -DGROFF=... -DPAGES="a.1;b.1".
foreach(page IN LISTS PAGES)
  foreach(device ps utf8)
    execute_process(COMMAND ${GROFF} -man -ww -z -T${device} ${page}
      RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
      message(FATAL_ERROR "${page} (${device}): ${err}")
    endif()
  endforeach()
endforeach()
