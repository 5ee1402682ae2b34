# Cross-builds for 64-bit Windows with Debian's mingw-w64 (POSIX threads, for std::thread and
# std::mutex): `cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake`. scripts/windows.sh
# uses it for the game and for the libraries it builds with CMake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZODI_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${ZODI_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZODI_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZODI_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross toolchain and from the prefixes given in
# CMAKE_PREFIX_PATH (CMAKE_FIND_ROOT_PATH too), never from the build machine's /usr.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZODI_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
