# rak_platform_sources(<target> <name>...)
#
# Adds to <target> the implementation of each <name> for the platform being
# built for: <name>_win32.cpp for Windows, <name>_posix.cpp for every other
# system. A subsystem keeps what differs between platforms in such pairs.
function(rak_platform_sources target)
  if(WIN32)
    set(suffix _win32.cpp)
  else()
    set(suffix _posix.cpp)
  endif()
  list(TRANSFORM ARGN APPEND ${suffix} OUTPUT_VARIABLE sources)
  target_sources(${target} PRIVATE ${sources})
endfunction()
