# rak_library_copy(<library> <copy> [LINKS <libraries>...] [WITHOUT <file names>...]
#                  [SOURCES <sources>...])
#
# A second static library <copy> built from the sources of <library>, with its
# include folders and definitions, linked to LINKS instead of <library>'s own
# libraries. WITHOUT leaves out the sources of those file names; SOURCES adds
# sources. The fuzz targets use it to instrument a library, the fake-OS tests
# to put another OS interface under the file services.
function(rak_library_copy library copy)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS;WITHOUT;SOURCES")
  get_target_property(sources ${library} SOURCES)
  get_target_property(source_dir ${library} SOURCE_DIR)
  set(copied_sources)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      set(absolute "${source}")
    else()
      set(absolute "${source_dir}/${source}")
    endif()
    get_filename_component(file_name "${absolute}" NAME)
    if(file_name IN_LIST arg_WITHOUT)
      continue()
    endif()
    list(APPEND copied_sources "${absolute}")
  endforeach()
  add_library(${copy} STATIC ${copied_sources} ${arg_SOURCES})
  target_include_directories(${copy} PUBLIC
    ${PROJECT_SOURCE_DIR}/src
    $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${copy} PRIVATE
    $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
  target_link_libraries(${copy} PUBLIC rak_common ${arg_LINKS})
endfunction()
