# Configures the project with its defaults in BINARY_DIR and fails when any file would be compiled
# with the test seams. Configuring is enough: every compiler command is in compile_commands.json.
file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring with the defaults failed:\n${output}")
endif()
file(READ "${BINARY_DIR}/compile_commands.json" commands)
# The files that hold the seams are there, so their commands were looked at.
foreach(seam IN ITEMS src/app/run.cpp src/shell/update_plugin_qt.cpp src/shell/system_opener.cpp
                      src/shell/app_config.cpp src/logs/log_commands.cpp)
  string(FIND "${commands}" "${seam}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${seam} is not built by the plain build")
  endif()
endforeach()
if(commands MATCHES "OSTREL_TEST_HOOKS")
  message(FATAL_ERROR "the plain build compiles test seams (OSTREL_TEST_HOOKS)")
endif()
file(REMOVE_RECURSE "${BINARY_DIR}")
