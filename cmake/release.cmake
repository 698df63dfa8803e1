# What a user gets: install rules and packages.
#
# cmake --install puts the programs in bin/, their manual pages in
# share/man/man1/ and the documents with the example in share/doc/rakconv/
# (GNUInstallDirs, so --prefix and the usual variables apply). The Windows
# build installs a flat folder instead, the one its .zip holds: the .exe
# files, the Windows guide as README.txt and LICENSE.txt with CR LF line
# ends, the manual pages as text in manual\, and the example.
# Packages (CPack, see the package presets): a Debian package and a .tar.gz
# from the release build, the .zip from the windows build.
include(GNUInstallDirs)

# Who answers for the packages: the Debian Maintainer field and change log.
set(CPACK_PACKAGE_CONTACT "the rakconv authors <rakconv@example.org>" CACHE STRING
    "Who answers for the packages (the Debian Maintainer field)")

# The templates of the Windows resources and the Debian documents.
set(rak_templates ${PROJECT_SOURCE_DIR}/cmake)
# What the build makes for installing: man pages, Windows resources, documents.
set(rak_generated ${PROJECT_BINARY_DIR}/dist)

# The programs a user gets. The plan tool joins them once its target exists.
set(rak_programs rakconv rakpattern)
if(TARGET rakplan)
  list(APPEND rak_programs rakplan)
endif()
rak_optimise_at_link_time(${rak_programs})

# rakpattern --version names this version.
target_compile_definitions(rakpattern PRIVATE RAK_VERSION="${PROJECT_VERSION}")

# The manual pages, from man/, with the version and the date filled in.
file(GLOB rak_man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(rak_man_page_names)
foreach(source IN LISTS rak_man_sources)
  get_filename_component(page ${source} NAME)
  configure_file(${source} ${rak_generated}/man/${page} @ONLY)
  list(APPEND rak_man_page_names ${page})
endforeach()

if(WIN32)
  # Version information and application manifest of each .exe, from one
  # template of each, compiled by the mingw-w64 resource compiler.
  enable_language(RC)
  set(rak_description_rakconv "rakconv: converts cached web-download records into plain files")
  set(rak_description_rakpattern "rakpattern: a probe for the rakconv pattern engine")
  set(rak_description_rakplan "rakplan: predicts and verifies a rakconv run")
  foreach(RAK_PROGRAM IN LISTS rak_programs)
    set(RAK_PROGRAM_DESCRIPTION "${rak_description_${RAK_PROGRAM}}")
    set(resources ${rak_generated}/${RAK_PROGRAM})
    configure_file(${rak_templates}/windows/program.exe.manifest.in
                   ${resources}/${RAK_PROGRAM}.exe.manifest @ONLY)
    configure_file(${rak_templates}/windows/program.rc.in
                   ${resources}/${RAK_PROGRAM}.rc @ONLY)
    target_sources(${RAK_PROGRAM} PRIVATE ${resources}/${RAK_PROGRAM}.rc)
    # windres finds the manifest the .rc names in the include folders.
    set_property(SOURCE ${resources}/${RAK_PROGRAM}.rc
      TARGET_DIRECTORY ${RAK_PROGRAM} APPEND PROPERTY INCLUDE_DIRECTORIES ${resources})
  endforeach()

  install(TARGETS ${rak_programs} RUNTIME DESTINATION .)
  # The guide for Windows users and the licence as a Windows editor shows
  # them (CR LF; the guide names the version).
  configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${rak_generated}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${rak_generated}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${rak_generated}/README.txt ${rak_generated}/LICENSE.txt DESTINATION .)

  # The manual pages as plain text, since Windows has no man: set by groff
  # as man(1) shows them, in plain ASCII with CR LF line ends, in manual\.
  find_program(RAK_GROFF groff REQUIRED)
  set(rak_manual_texts)
  foreach(page IN LISTS rak_man_page_names)
    get_filename_component(name ${page} NAME_WE)
    set(text ${rak_generated}/manual/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${RAK_GROFF} -DPAGE=${rak_generated}/man/${page}
              -DTEXT=${text} -P ${rak_templates}/manual_text.cmake
      DEPENDS ${rak_generated}/man/${page} ${rak_templates}/manual_text.cmake
      COMMENT "Setting the manual page ${page} as text"
      VERBATIM)
    list(APPEND rak_manual_texts ${text})
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${rak_manual_texts})
  install(FILES ${rak_manual_texts} DESTINATION manual)
  set(rak_example_destination examples)
else()
  install(TARGETS ${rak_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages compressed as Debian wants them (gzip -9n: best
  # compression, no name or time stamp, so the same page always gives the
  # same bytes).
  find_program(RAK_GZIP gzip)
  set(rak_man_pages)
  foreach(page IN LISTS rak_man_page_names)
    if(RAK_GZIP)
      add_custom_command(OUTPUT ${rak_generated}/man/${page}.gz
        COMMAND ${RAK_GZIP} -9nkf ${rak_generated}/man/${page}
        DEPENDS ${rak_generated}/man/${page}
        COMMENT "Compressing the manual page ${page}"
        VERBATIM)
      list(APPEND rak_man_pages ${rak_generated}/man/${page}.gz)
    else()
      list(APPEND rak_man_pages ${rak_generated}/man/${page})
    endif()
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${rak_man_pages})
  install(FILES ${rak_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # Shell completions of the programs that take options, made from the table
  # of each one's options, where each shell's Debian package looks for them.
  include(${rak_templates}/completions.cmake)
  foreach(program IN LISTS rak_programs)
    set(table ${PROJECT_SOURCE_DIR}/completions/${program}.options)
    if(EXISTS ${table})
      rak_shell_completions(${program} ${table} ${rak_generated}/completions)
      install(FILES ${rak_generated}/completions/bash/${program}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
      install(FILES ${rak_generated}/completions/zsh/_${program}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
      install(FILES ${rak_generated}/completions/fish/${program}.fish
              DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    endif()
  endforeach()

  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # Debian's own documents: the licence in its copyright format, and the
  # change log in its format, compressed like the manual pages.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE rak_license)
  string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" rak_license "${rak_license}")
  string(REGEX REPLACE "\n+$" "" rak_license "${rak_license}")
  string(REPLACE "\n\n" "\n.\n" rak_license "${rak_license}")
  string(REPLACE "\n" "\n " RAK_LICENSE_INDENTED " ${rak_license}")
  configure_file(${rak_templates}/debian/copyright.in ${rak_generated}/copyright @ONLY)
  configure_file(${rak_templates}/debian/changelog.in ${rak_generated}/changelog @ONLY)
  set(rak_debian_docs ${rak_generated}/copyright)
  if(RAK_GZIP)
    add_custom_command(OUTPUT ${rak_generated}/changelog.gz
      COMMAND ${RAK_GZIP} -9nkf ${rak_generated}/changelog
      DEPENDS ${rak_generated}/changelog
      VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${rak_generated}/changelog.gz)
    list(APPEND rak_debian_docs ${rak_generated}/changelog.gz)
  endif()
  install(FILES ${rak_debian_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(rak_example_destination ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# The bundled example: its settings, target list and record cache (not the
# script that made the records).
install(FILES examples/setting.txt examples/target.txt DESTINATION ${rak_example_destination})
install(DIRECTORY examples/cache DESTINATION ${rak_example_destination})

# Packages.
set(CPACK_PACKAGE_NAME rakconv)
set(CPACK_PACKAGE_VENDOR "the rakconv authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME rakconv-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" rak_system)
  set(CPACK_PACKAGE_FILE_NAME rakconv-${PROJECT_VERSION}-${rak_system})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # A cross build is packaged for its own processor, not for this machine's,
  # and its dependencies are found among the cross toolchain's libraries.
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_RAK_CROSS_LIBRARIES ${RAK_CROSS_ROOT}/lib)
    set(CPACK_RAK_CROSS_PROGRAMS)
    foreach(program IN LISTS rak_programs)
      list(APPEND CPACK_RAK_CROSS_PROGRAMS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${program})
    endforeach()
    set(CPACK_PROJECT_CONFIG_FILE ${rak_templates}/cross_depends.cmake)
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary is the Description's first line; these lines follow it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
rakconv turns a list of cached web-download records into plain files. Each
record holds a short prefix, header lines (content type, last-modified date,
URL, referring page, and a status for a failed download) and the downloaded
bytes. For every record listed in target.txt, rakconv checks it, writes the
downloaded bytes into an output folder under a name made from the referring
page and the URL, and gives the new file the record's last-access and
last-write times. Records it cannot convert are skipped and reported in
errorlog.txt.

Names in the settings and the target list are Windows paths; a drive letter
X: is found under ${RAK_DRIVES_ROOT}/x.")
  if(TARGET rakplan)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "

The package also holds rakplan, which predicts what a run will do and checks
afterwards that it did it, and rakpattern, a probe of the regular-expression
engine rakconv carries.")
  else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "

The package also holds rakpattern, a probe of the regular-expression engine
rakconv carries.")
  endif()
endif()
include(CPack)
