# Installs the build into a fresh prefix and builds the consumer programs
# against it twice, with find_package and with pkg-config, then runs them
# with nothing of the build tree in reach: the library finds the table it
# was installed with.
#   cmake -DBUILD=... -DSOURCE=... -DWORK=... -DCC=... -P consumer.cmake
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
file(GLOB_RECURSE configs ${prefix}/*/LumetraPinyinConfig.cmake)
file(GLOB_RECURSE pcs ${prefix}/*/lumetra.pc)
if(NOT configs OR NOT pcs)
  message(FATAL_ERROR "the install has no CMake package or no lumetra.pc")
endif()
get_filename_component(libdir ${pcs} DIRECTORY)
get_filename_component(libdir ${libdir} DIRECTORY)
set(expected_c "yin2 hang2 hang2 zhang3 ")
set(expected_cpp "Wǒmen míngtiān qù Běijīng.\n")
# An environment without the build tree's table.
set(env ${CMAKE_COMMAND} -E env --unset=LUMETRA_TABLE LD_LIBRARY_PATH=${libdir})

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/cmake -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK}/cmake)
run(${env} ${WORK}/cmake/consumer_c)
if(NOT out STREQUAL expected_c)
  message(FATAL_ERROR "find_package's C program wrote '${out}'")
endif()
run(${env} ${WORK}/cmake/consumer_cpp)
if(NOT out STREQUAL expected_cpp)
  message(FATAL_ERROR "find_package's C++ program wrote '${out}'")
endif()

run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig
  pkg-config --define-variable=prefix=${prefix} --cflags --libs lumetra)
string(STRIP "${out}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -Wall -Werror ${SOURCE}/consumer.c ${flags} -o ${WORK}/pkgconfig_c)
run(${env} ${WORK}/pkgconfig_c)
if(NOT out STREQUAL expected_c)
  message(FATAL_ERROR "pkg-config's C program wrote '${out}'")
endif()
