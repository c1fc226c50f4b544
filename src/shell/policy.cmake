# The shell's policy core without Qt: permission table, content security policy, media permission.
# The configuration data in config/ is compiled in; editing it re-runs the configure step.
if(TARGET ostrel_shell_policy)
  return()
endif()

set(_ostrel_config_data_header ${CMAKE_BINARY_DIR}/generated/shell_config_data.hpp)
set(_ostrel_config_text "#pragma once\n// Generated from config/: the data the shell resolves at start.\n#include <string_view>\nnamespace ostrel::shell::config_data {\n")
foreach(_pair IN ITEMS "kPermissionsJson=permissions.json" "kCspJson=csp.json")
  string(REPLACE "=" ";" _pair ${_pair})
  list(GET _pair 0 _name)
  list(GET _pair 1 _file)
  set(_path ${PROJECT_SOURCE_DIR}/config/${_file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_path})
  file(READ ${_path} _content)
  string(FIND "${_content}" ")ostrel_json\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "${_file} contains the raw-string delimiter")
  endif()
  string(APPEND _ostrel_config_text "inline constexpr std::string_view ${_name} = R\"ostrel_json(${_content})ostrel_json\";\n")
endforeach()
string(APPEND _ostrel_config_text "}  // namespace ostrel::shell::config_data\n")
file(CONFIGURE OUTPUT ${_ostrel_config_data_header} CONTENT "${_ostrel_config_text}" @ONLY)

add_library(ostrel_shell_policy STATIC
  ${CMAKE_CURRENT_LIST_DIR}/config_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/media_permission.cpp
  ${CMAKE_CURRENT_LIST_DIR}/permission_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_scope.cpp)
target_include_directories(ostrel_shell_policy PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(ostrel_shell_policy PUBLIC ostrel_common)
