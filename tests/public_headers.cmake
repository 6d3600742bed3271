# The reading engine's public headers stand alone and do not show the
# table's on-disk layout: each is compiled on its own, and what it includes
# must not reach reading/tableformat.h.
#   cmake -DCXX=... -DROOT=... -DHEADERS="a.h;b.h" -P public_headers.cmake
foreach(header IN LISTS HEADERS)
  execute_process(COMMAND ${CXX} -std=c++20 -I${ROOT} -x c++ -E ${ROOT}/${header}
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${header} does not compile on its own:\n${err}")
  endif()
  if(out MATCHES "reading/tableformat\\.h")
    message(FATAL_ERROR "${header} includes the table's layout (reading/tableformat.h)")
  endif()
endforeach()
