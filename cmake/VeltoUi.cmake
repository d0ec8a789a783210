# The web interface: built with Vite from ui/ (or taken from VELTO_UI_DIST) and embedded,
# zlib-compressed, in the library velto_ui_assets.

set(VELTO_UI_DIST "" CACHE PATH
    "An already built interface folder (the output of the Vite build) to embed instead of building ui/")

if(WIN32)
  # Inside the program, which runs from a bare folder.
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)

set(ui_source_dir ${PROJECT_SOURCE_DIR}/ui)

if(VELTO_UI_DIST)
  get_filename_component(ui_dist ${VELTO_UI_DIST} ABSOLUTE)
  if(NOT EXISTS ${ui_dist}/index.html)
    message(FATAL_ERROR "VELTO_UI_DIST=${VELTO_UI_DIST} holds no index.html")
  endif()
  file(GLOB_RECURSE ui_dist_inputs CONFIGURE_DEPENDS ${ui_dist}/*)
else()
  find_program(VELTO_NPM npm)
  if(NOT VELTO_NPM)
    message(FATAL_ERROR "Building the interface needs Node.js and npm (scripts/setup installs them). "
                        "Or pass -DVELTO_UI_DIST=/path/to/dist to embed an interface built elsewhere.")
  endif()
  if(NOT EXISTS ${ui_source_dir}/node_modules)
    message(FATAL_ERROR "ui/node_modules is missing: run scripts/setup (or npm ci in ui/), "
                        "or pass -DVELTO_UI_DIST=/path/to/dist.")
  endif()

  # Everything the Vite build reads, without the installed packages, the tests and old output.
  file(GLOB ui_entries LIST_DIRECTORIES true ${ui_source_dir}/*)
  set(ui_dist_inputs)
  foreach(entry IN LISTS ui_entries)
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^(node_modules|dist|browser)$" OR name MATCHES "^\\.")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND ui_dist_inputs ${files})
    else()
      list(APPEND ui_dist_inputs ${entry})
    endif()
  endforeach()
  list(FILTER ui_dist_inputs EXCLUDE REGEX "\\.test\\.tsx?$")

  set(ui_dist ${CMAKE_BINARY_DIR}/ui-dist)
  add_custom_command(
    OUTPUT ${ui_dist}/index.html
    COMMAND ${VELTO_NPM} run --silent build -- --outDir ${ui_dist} --emptyOutDir --logLevel warn
    WORKING_DIRECTORY ${ui_source_dir}
    DEPENDS ${ui_dist_inputs}
    COMMENT "Building the web interface"
    VERBATIM)
  set(ui_dist_inputs ${ui_dist}/index.html)
endif()

if(CMAKE_CROSSCOMPILING)
  # The embedding tool runs on the build machine: a cross build takes the one a native build
  # made (scripts/build windows passes it).
  set(VELTO_EMBED_ASSETS "" CACHE FILEPATH "velto_embed_assets built for the build machine")
  if(NOT EXISTS "${VELTO_EMBED_ASSETS}")
    message(FATAL_ERROR "A cross build needs VELTO_EMBED_ASSETS, velto_embed_assets built for "
                        "this machine (scripts/build windows passes the release build's)")
  endif()
  set(embed_assets_tool ${VELTO_EMBED_ASSETS})
else()
  add_executable(velto_embed_assets ${PROJECT_SOURCE_DIR}/tools/embed_assets.cpp)
  target_link_libraries(velto_embed_assets PRIVATE ZLIB::ZLIB velto_options)
  set(embed_assets_tool velto_embed_assets)
endif()

set(ui_asset_table ${CMAKE_BINARY_DIR}/generated/ui_asset_table.cpp)
add_custom_command(
  OUTPUT ${ui_asset_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${embed_assets_tool} ${ui_dist} ${ui_asset_table}
  DEPENDS ${embed_assets_tool} ${ui_dist_inputs}
  COMMENT "Embedding the web interface"
  VERBATIM)

# The interface alone, for the browser tests, which need no native build.
add_custom_target(velto_ui_dist DEPENDS ${ui_dist_inputs})

# An object library, so the files land in every program that links it even before anything
# there looks one up.
add_library(velto_ui_assets OBJECT ${PROJECT_SOURCE_DIR}/src/lib/assets/ui_assets.cpp ${ui_asset_table})
target_link_libraries(velto_ui_assets PUBLIC ZLIB::ZLIB velto_core)
# Built like the core: it goes into the window module.
set_target_properties(velto_ui_assets PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
