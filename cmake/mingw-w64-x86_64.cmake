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
# build tree's own under the temporary folder (made on first use).
if(NOT DEFINED RAK_WINE_PREFIX)
  string(MD5 rak_build_tree_hash "${CMAKE_BINARY_DIR}")
  string(SUBSTRING "${rak_build_tree_hash}" 0 12 rak_build_tree_hash)
  set(RAK_WINE_PREFIX "/tmp/rakconv-wine-${rak_build_tree_hash}" CACHE PATH
      "The Wine prefix in which the tests of this build run")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${RAK_WINE_PREFIX}")
