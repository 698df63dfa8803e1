# Cross-builds 64-bit Windows programs with Debian's mingw-w64 (the POSIX
# threading flavour, which the C++ standard library's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RAK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RAK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RAK_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross toolchain only; programs (the
# build's own tools) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${RAK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread are linked in, so a built .exe needs
# no DLL beyond those Windows itself ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests run their .exe through Wine's 64-bit loader, in a Wine prefix of this
# build tree's own (made on first use, about 700 MB): build/windows/wine-prefix
# for the windows preset. Removing the build folder removes it too.
set(RAK_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH
    "The Wine prefix in which the tests of this build run")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${RAK_WINE_PREFIX}")
