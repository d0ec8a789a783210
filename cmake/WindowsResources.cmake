# Icon, version information and manifest for Velto's Windows programs. The icon is made at build
# time from packaging/linux/com.velto.app.svg with librsvg and icoutils, in every size Explorer,
# the taskbar and the title bar ask for at 100 % to 200 % scale.

find_program(VELTO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(VELTO_ICOTOOL icotool REQUIRED)

set(windows_resource_dir ${CMAKE_BINARY_DIR}/generated/windows)
set(velto_icon ${windows_resource_dir}/velto.ico)
set(icon_sizes 16 20 24 32 40 48 64 96 128 256)
set(icon_pngs)
set(icon_commands)
foreach(size IN LISTS icon_sizes)
  set(png ${windows_resource_dir}/icon-${size}.png)
  if(NOT size EQUAL 256)
    list(APPEND icon_pngs ${png})
  endif()
  list(APPEND icon_commands COMMAND ${VELTO_RSVG_CONVERT} -w ${size} -h ${size}
       -o ${png} ${PROJECT_SOURCE_DIR}/packaging/linux/com.velto.app.svg)
endforeach()
add_custom_command(
  OUTPUT ${velto_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_resource_dir}
  ${icon_commands}
  # The largest as PNG inside the icon, as Windows Vista and later read it; the rest as bitmaps.
  COMMAND ${VELTO_ICOTOOL} -c -o ${velto_icon} --raw=${windows_resource_dir}/icon-256.png
          ${icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/linux/com.velto.app.svg
  COMMENT "Making the Windows icon"
  VERBATIM)
add_custom_target(velto_windows_icon DEPENDS ${velto_icon})

# Gives `target` its resources: `file_name` as its original name, `description` as the text
# Explorer and Task Manager show.
function(velto_windows_resources target file_name description)
  set(manifest ${PROJECT_SOURCE_DIR}/packaging/windows/velto.manifest)
  get_filename_component(internal_name ${file_name} NAME_WE)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type VFT_APP)
    # The icon the window, Explorer and shortcuts show, and the manifest the system reads when
    # it starts the program.
    set(program_resources "1 ICON \"${velto_icon}\"\n1 24 \"${manifest}\"")
  else()
    # A library only tells its version.
    set(file_type VFT_DLL)
    set(program_resources "")
  endif()
  set(rc ${windows_resource_dir}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/velto.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${velto_icon};${manifest}")
  add_dependencies(${target} velto_windows_icon)
endfunction()
