# Link-time optimisation of the programs a user gets, in the optimised g++
# builds (release, windows, aarch64, bench, app): the file services' calls
# for each block of a record, the key scan and the names of each record
# cross the libraries' boundaries, which only the link can inline across.
#
# Every object is compiled with its optimised code and the compiler's
# intermediate form both (-ffat-lto-objects), and every program is linked
# from the code as compiled (-fno-lto), the tests and benchmarks too, as
# without this; only the programs named to rak_optimise_at_link_time() are
# optimised again, as a whole, when they are linked (-flto=2: two jobs for
# that link, as a build runs beside others). Warnings are errors there as
# they are when compiling. RAK_LINK_TIME_OPTIMISATION=OFF turns it off.
option(RAK_LINK_TIME_OPTIMISATION "Optimise the shipped programs at link time (g++ Release)" ON)

set(rak_link_time_optimised OFF)
if(RAK_LINK_TIME_OPTIMISATION AND CMAKE_BUILD_TYPE STREQUAL "Release"
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT rak_lto_supported OUTPUT rak_lto_output LANGUAGES CXX)
  if(rak_lto_supported)
    set(rak_link_time_optimised ON)
    add_compile_options(-flto=2 -ffat-lto-objects)
    # One option for each program, as its own property says: g++ takes
    # -fno-lto anywhere on the line over any -flto.
    add_link_options("$<IF:$<BOOL:$<TARGET_PROPERTY:RAK_OPTIMISED_AT_LINK_TIME>>,-flto=2,-fno-lto>")
  else()
    message(STATUS "Link-time optimisation: not supported here (${rak_lto_output})")
  endif()
endif()

# Links each of the given programs with link-time optimisation, where the
# build has it.
function(rak_optimise_at_link_time)
  foreach(program IN LISTS ARGN)
    set_property(TARGET ${program} PROPERTY RAK_OPTIMISED_AT_LINK_TIME ON)
  endforeach()
endfunction()
