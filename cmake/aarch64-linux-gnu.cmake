# Cross-builds for 64-bit ARM Linux with Debian's cross compilers (crossbuild-essential-arm64)
# against a sysroot of Debian 12's arm64 packages unpacked by scripts/arm64.sh, which names it
# in ZODI_SYSROOT (the environment or the cache). The arm64 libraries are never installed into
# the build machine itself. Programs built here run on it through qemu's user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZODI_CROSS_TRIPLET aarch64-linux-gnu)

if(NOT ZODI_SYSROOT)
    set(ZODI_SYSROOT "$ENV{ZODI_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${ZODI_SYSROOT}/usr/include/${ZODI_CROSS_TRIPLET}")
    message(FATAL_ERROR "ZODI_SYSROOT (${ZODI_SYSROOT}) is no arm64 sysroot: scripts/arm64.sh "
        "makes one and names it")
endif()
set(ZODI_SYSROOT "${ZODI_SYSROOT}" CACHE PATH "The arm64 sysroot (scripts/arm64.sh)")
# try_compile's projects read this file again, without the cache.
set(ENV{ZODI_SYSROOT} "${ZODI_SYSROOT}")

set(CMAKE_C_COMPILER ${ZODI_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZODI_CROSS_TRIPLET}-g++)
set(CMAKE_SYSROOT "${ZODI_SYSROOT}")
# The sysroot's place stays out of the debugging information (its headers are named as
# /usr/include/...), so that a sysroot in another cache builds the same bytes.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=\"${ZODI_SYSROOT}\"=")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=\"${ZODI_SYSROOT}\"=")

# Headers, libraries and CMake packages from the sysroot alone; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH "${ZODI_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The build machine's pkg-config reading only the sysroot's .pc files, their paths under it.
# Debian's cross build names a triplet's pkg-config that bookworm does not ship: this one
# stands in for it.
set(PKG_CONFIG_EXECUTABLE /usr/bin/pkg-config CACHE FILEPATH "pkg-config" FORCE)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZODI_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${ZODI_SYSROOT}/usr/lib/${ZODI_CROSS_TRIPLET}/pkgconfig:${ZODI_SYSROOT}/usr/lib/pkgconfig:${ZODI_SYSROOT}/usr/share/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Tests and test discovery run the arm64 programs through qemu, with the sysroot's loader and
# libraries.
get_filename_component(zodi_qemu_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/arm64/qemu-run"
    ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${zodi_qemu_run}" "${ZODI_SYSROOT}")
