# The disk held in memory under the system file system (recording_native_files)
# and the environment over it: the part of the test library that needs no
# GoogleTest, so that the fuzz build links it too.
add_library(tierlog_memory_disk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/memory_environment.cc
  ${CMAKE_CURRENT_LIST_DIR}/recording_native_files.cc
)
target_include_directories(tierlog_memory_disk PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tierlog_memory_disk PUBLIC tierlog_platform PRIVATE tierlog_warnings)
