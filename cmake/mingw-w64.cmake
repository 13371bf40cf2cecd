# Cross-building for Windows with Debian's mingw-w64 compilers; included by the toolchain file of
# each target (mingw-w64-x86_64.cmake, mingw-w64-i686.cmake), which sets CORVALEN_MINGW_TRIPLET.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: std::thread and std::mutex work, and -static links winpthreads in.
set(CMAKE_C_COMPILER ${CORVALEN_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVALEN_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVALEN_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVALEN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, so that the programs run on a bare Windows (and under wine) without the
# compiler's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The tests run under wine, in a wine prefix of their own inside the build folder, quietly and
# without the .NET and HTML engines that wine would offer to install, nor its debugger: a test
# program that crashes ends at once instead of waiting for a debugger that never comes.
# GoogleTest's tests are listed when the tests run rather than after each build, so building
# needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
find_program(CORVALEN_WINE NAMES wine)
if(CORVALEN_WINE AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CORVALEN_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
        "The wine prefix the tests run in")
    set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CORVALEN_WINE_PREFIX}" WINEDEBUG=-all
        "WINEDLLOVERRIDES=mscoree,mshtml,winedbg.exe=" ${CORVALEN_WINE})
endif()
