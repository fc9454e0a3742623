# Cross compiling for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix). The C and C++ runtimes are linked statically,
# so that tierlog.exe runs on a bare Windows. Programs built here run under
# wine in a private prefix inside the build directory (the unit tests).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TIERLOG_MINGW_TRIPLE x86_64-w64-mingw32)
# The "posix" variants: the C++ standard library with std::thread.
set(CMAKE_C_COMPILER ${TIERLOG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TIERLOG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TIERLOG_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TIERLOG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
