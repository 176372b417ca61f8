# Writes a text file of the source tree as Windows Notepad expects it: every
# line ending in CR LF and, with BOM=ON, the UTF-8 byte-order mark in front,
# by which every Notepad tells UTF-8 from the local code page.
#   cmake -DIN=source -DOUT=target [-DBOM=ON] -P crlf-text.cmake

if(NOT DEFINED IN OR NOT DEFINED OUT)
  message(FATAL_ERROR "crlf-text.cmake: IN and OUT must be given")
endif()
file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(FIND "${text}" "${bom}" at)
if(at EQUAL 0)
  message(FATAL_ERROR "crlf-text.cmake: ${IN} starts with a byte-order mark already")
endif()
# Every line end, CR LF or LF alone, becomes CR LF; the last line gets one too.
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(text "${text}\r\n")
if(BOM)
  set(text "${bom}${text}")
endif()
file(WRITE "${OUT}" "${text}")
