# Trains the tiny table twice, each time with two threads, and compares the
# files byte for byte.
foreach(n 1 2)
  execute_process(COMMAND ${TRAIN} --base ${BASE} --out ${OUT}-${n}.dat --min-examples 6 --threads 2
      --fit ${TINY}/dev.sent,${TINY}/dev.lb --learn ${TINY}/train.sent,${TINY}/train.lb
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the trainer failed")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}-1.dat ${OUT}-2.dat RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "two runs of the trainer wrote different tables")
endif()
