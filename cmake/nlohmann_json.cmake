# tierlog_nlohmann_json: the header-only JSON library of Debian's
# nlohmann-json3-dev, for the export. A native build finds it as the CMake
# package it installs. A cross build (Windows) uses the same headers: the
# package lives outside the cross compiler's root, and its directory
# /usr/include holds the build system's C library too, so only the library's
# own folder is copied into the build tree and included from there.
add_library(tierlog_nlohmann_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  find_path(TIERLOG_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp
            PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(copy ${CMAKE_BINARY_DIR}/nlohmann_json/include)
  file(COPY ${TIERLOG_NLOHMANN_JSON_INCLUDE_DIR}/nlohmann DESTINATION ${copy})
  target_include_directories(tierlog_nlohmann_json SYSTEM INTERFACE ${copy})
else()
  find_package(nlohmann_json 3 REQUIRED)
  target_link_libraries(tierlog_nlohmann_json INTERFACE nlohmann_json::nlohmann_json)
endif()
