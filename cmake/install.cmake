# The per-user install: `cmake --install BUILD --prefix "$XDG_DATA_HOME"` (scripts/install-user adds
# the scheme registration that CMake cannot do). Under the prefix, the user's own data folder:
#   us.tamsor.desktop/app/ostrel and THIRD_PARTY_NOTICES.txt: the executable, where the updater
#     can replace it, with the notices that notices_open looks for beside it;
#   applications/us.tamsor.desktop.desktop: the desktop entry that handles the sign-in link scheme;
#   icons/hicolor/<size>/apps/us.tamsor.desktop.png.

# The application identifier (kAppIdentifier in src/common/app_paths.hpp): the desktop entry's name,
# the sign-in link scheme, the icon name, and the window class that Qt derives from it.
set(OSTREL_APP_ID us.tamsor.desktop)
set(OSTREL_APP_DIR ${OSTREL_APP_ID}/app)

# A build with test seams takes its update server, signing key and opener from the environment, so
# it is never installed for use; only a test that installs it into a home of its own says so.
if(OSTREL_TEST_HOOKS)
  install(CODE [[
    if(NOT "$ENV{OSTREL_INSTALL_TEST_BUILD}" STREQUAL "1")
      message(FATAL_ERROR "This build has test seams (OSTREL_TEST_HOOKS=ON) and is not installed: "
                          "configure a build without them (scripts/run makes one in build/release).")
    endif()
  ]] ALL_COMPONENTS)
endif()

install(TARGETS ostrel RUNTIME DESTINATION ${OSTREL_APP_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/THIRD_PARTY_NOTICES.txt DESTINATION ${OSTREL_APP_DIR})

foreach(icon IN ITEMS "32x32:32x32.png" "128x128:128x128.png" "256x256:128x128@2x.png")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 size)
  list(GET icon 1 file)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${file} DESTINATION icons/hicolor/${size}/apps
          RENAME ${OSTREL_APP_ID}.png)
endforeach()

# The entry names the executable by its installed path, which is known only when installing.
install(CODE "
  set(OSTREL_APP_ID \"${OSTREL_APP_ID}\")
  set(OSTREL_APP_DIR \"${OSTREL_APP_DIR}\")
  set(OSTREL_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/ostrel.desktop.in\")
")
install(CODE [[
  set(exe "${CMAKE_INSTALL_PREFIX}/${OSTREL_APP_DIR}/ostrel")
  # An Exec argument with a reserved character is quoted; inside the quotes \ " ` $ take a
  # backslash, and the entry's string escaping doubles every backslash. Without one it stays
  # bare: xdg-open of xdg-utils 1.1.3 (Debian 12) cannot read a quoted program.
  string(REPLACE "%" "%%" OSTREL_EXEC "${exe}")
  if(exe MATCHES "[] \t\n\"'\\><~|&;$*?#()`[]")
    string(REPLACE "\\" "\\\\\\\\" quoted "${OSTREL_EXEC}")
    string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\\\`" quoted "${quoted}")
    string(REPLACE "$" "\\\\$" quoted "${quoted}")
    set(OSTREL_EXEC "\"${quoted}\"")
  endif()
  set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/applications/${OSTREL_APP_ID}.desktop")
  message(STATUS "Installing: ${entry}")
  configure_file("${OSTREL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
]])
