# Installs the build into a fresh prefix and checks that the program, its window and search
# modules, its desktop entry, its icon, its manual page, its bash completion and the desktop
# search's files land where they are looked for, and that the installed program finds its
# modules. Run with -DBUILD_DIR=<build folder> -DWINDOW_MODULE=<module path under the prefix>
# -DSEARCH_MODULE=<module path under the prefix>.
cmake_minimum_required(VERSION 3.22)
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/velto ${WINDOW_MODULE} share/applications/com.velto.app.desktop
             share/icons/hicolor/scalable/apps/com.velto.app.svg share/man/man1/velto.1
             share/bash-completion/completions/velto ${SEARCH_MODULE}
             share/dbus-1/services/com.velto.app.SearchProvider.service
             share/gnome-shell/search-providers/com.velto.app.search-provider.ini
             share/krunner/dbusplugins/com.velto.app.krunner.desktop)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
file(STRINGS ${prefix}/share/applications/com.velto.app.desktop entry)
foreach(line "Exec=velto" "Icon=com.velto.app" "StartupWMClass=com.velto.app")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
# Without a display the window gives up right after its module has loaded, with its own text;
# a module the program cannot find would say so instead.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        ASAN_OPTIONS=detect_leaks=0 ${prefix}/bin/velto
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE window_error)
if(NOT window_error MATCHES "velto: cannot open a window: no display")
  message(FATAL_ERROR "the installed program did not reach its window module: ${window_error}")
endif()
file(STRINGS ${prefix}/share/dbus-1/services/com.velto.app.SearchProvider.service service)
if(NOT "Exec=${prefix}/bin/velto --search-provider" IN_LIST service)
  message(FATAL_ERROR "the search provider's service file starts something else: ${service}")
endif()
# Without a session bus the provider gives up after its module has loaded, with its own text.
execute_process(COMMAND ${CMAKE_COMMAND} -E env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
                        ASAN_OPTIONS=detect_leaks=0 ${prefix}/bin/velto --search-provider
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE search_error)
if(NOT search_error MATCHES "velto: search: no session bus")
  message(FATAL_ERROR "the installed program did not reach its search module: ${search_error}")
endif()
file(REMOVE_RECURSE ${prefix})
