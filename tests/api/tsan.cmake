# One engine on several threads under ThreadSanitizer: the library and its
# test built once more with -fsanitize=thread in a build of their own (kept,
# so that later runs build only what changed), then the threads' test run.
#   cmake -DSOURCE=... -DWORK=... -DJOBS=... -P tsan.cmake
set(flags -fsanitize=thread)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
# The build's own tools (the table generator, the trainer) run instrumented
# against libraries that are not: what they would report is not ours.
set(ENV{TSAN_OPTIONS} "report_bugs=0")
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DCMAKE_C_FLAGS=${flags} -DCMAKE_CXX_FLAGS=${flags} -DCMAKE_EXE_LINKER_FLAGS=${flags}
  -DCMAKE_SHARED_LINKER_FLAGS=${flags} -DCMAKE_MODULE_LINKER_FLAGS=${flags}
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${WORK} --target lumetra_api_tests -j ${JOBS})
set(ENV{TSAN_OPTIONS} "halt_on_error=1 exitcode=66")
run(${WORK}/tests/lumetra_api_tests --gtest_filter=Library.OneEngineOnSeveralThreadsGivesWhatOneGives)
if(NOT out MATCHES "PASSED")
  message(FATAL_ERROR "the threads' test did not pass:\n${out}\n${err}")
endif()
