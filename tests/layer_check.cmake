# Configures tests/layer_check in a scratch build directory and builds its layers: the one
# whose includes go with the grain must build, the one that includes a layer it does not
# stand on must fail on that include (and not for any other reason).
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -DCXX=... -P layer_check.cmake
file(REMOVE_RECURSE ${BUILD_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/layer_check -B ${BUILD_DIR}
                        -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                        -DTANLOG_SOURCE_DIR=${SOURCE_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the probe does not configure:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target high
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "an include with the grain does not build:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target astray
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "an include against the grain built")
endif()
if(NOT out MATCHES "high/high\\.h: No such file or directory")
  message(FATAL_ERROR "the build failed, but not on the include against the grain:\n${out}")
endif()
file(REMOVE_RECURSE ${BUILD_DIR})
