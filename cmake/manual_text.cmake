# Sets a manual page as plain text for Windows, as man(1) shows it in 78
# columns, without bold or underlining (no backspaces, no escape sequences),
# in ASCII, with CR LF line ends:
#   cmake -DGROFF=groff -DPAGE=rakconv.1 -DTEXT=rakconv.txt -P manual_text.cmake
# A warning of groff's fails it, as it fails the check of the Linux pages.
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-cbou -ww ${PAGE}
  OUTPUT_VARIABLE text
  ERROR_VARIABLE warnings
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff cannot set ${PAGE} (${status}): ${warnings}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
