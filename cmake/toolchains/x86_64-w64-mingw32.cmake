# Cross compiling for 64-bit Windows (7 and later) with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TIERLOG_MINGW_TRIPLE x86_64-w64-mingw32)
set(TIERLOG_WINEARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
