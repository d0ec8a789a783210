# Installs the build into a fresh prefix and checks that the program, its desktop entry and its
# icon land where desktops look for them. Run with -DBUILD_DIR=<build folder>.
cmake_minimum_required(VERSION 3.22)
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/velto share/applications/com.velto.app.desktop
             share/icons/hicolor/scalable/apps/com.velto.app.svg)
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
file(REMOVE_RECURSE ${prefix})
