# Read by cpack (CPACK_PROJECT_CONFIG_FILE): the Depends field of a Debian
# package cross-built for another processor. CPack's own dpkg-shlibdeps run
# looks for the programs' libraries among this machine's, where there are
# none for that processor; here it is told the cross toolchain's folder. The
# libraries found there belong to Debian's cross packages (libc6-arm64-cross,
# or libc6:arm64), which are built from the same sources as the target's own
# packages, with the same versions: their names are turned into those.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_RAK_CROSS_LIBRARIES)
  set(scratch ${CPACK_TOPLEVEL_DIRECTORY}/cross-depends)
  file(MAKE_DIRECTORY ${scratch}/debian)
  file(TOUCH ${scratch}/debian/control)
  execute_process(
    COMMAND dpkg-shlibdeps -O -l${CPACK_RAK_CROSS_LIBRARIES} ${CPACK_RAK_CROSS_PROGRAMS}
    WORKING_DIRECTORY ${scratch}
    OUTPUT_VARIABLE substitution
    ERROR_VARIABLE warnings
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT substitution MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed (${status}): ${warnings}")
  endif()
  set(architecture ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  string(REGEX REPLACE "-${architecture}-cross|:${architecture}" ""
         CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
endif()
