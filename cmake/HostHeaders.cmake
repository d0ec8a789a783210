# nlohmann/json and Boost (Asio, Beast) for the Windows cross-build, taken from the build machine:
# both are header-only. Only their own folders are put on the include path, never /usr/include,
# whose C library headers are the build machine's.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
foreach(library IN ITEMS nlohmann boost)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: scripts/setup installs it")
  endif()
  file(CREATE_LINK /usr/include/${library} ${host_headers}/${library} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${host_headers} INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${host_headers})
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${host_headers} INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${host_headers})
