# Cross-builds 64-bit ARM Linux programs with Debian's aarch64 cross
# toolchain (g++-aarch64-linux-gnu, whose C library lives in
# /usr/aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(RAK_CROSS_TRIPLE aarch64-linux-gnu)
set(RAK_CROSS_ROOT /usr/${RAK_CROSS_TRIPLE})
set(CMAKE_C_COMPILER ${RAK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${RAK_CROSS_TRIPLE}-g++)

# Headers and libraries come from the cross toolchain only; programs (the
# build's own tools) from this machine.
set(CMAKE_FIND_ROOT_PATH ${RAK_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run their programs through qemu's user-mode emulator, which finds
# the target's dynamic loader and libraries under the cross root.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${RAK_CROSS_ROOT})
