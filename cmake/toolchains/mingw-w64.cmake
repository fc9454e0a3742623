# What the two Windows toolchains share: cross compiling with Debian's
# MinGW-w64 for the triple that the including file sets in
# TIERLOG_MINGW_TRIPLE, with wine prefixes of the width TIERLOG_WINEARCH
# (win32 or win64). The C and C++ runtimes are linked statically, so that
# tierlog.exe runs on a bare Windows. Programs built here run under wine in a
# private prefix inside the build directory (the unit tests).
set(CMAKE_SYSTEM_NAME Windows)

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

# The prefix is made as wide as the programs: a 32-bit build tests in a
# 32-bit prefix, as on a 32-bit Windows.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEARCH=${TIERLOG_WINEARCH}
    ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
