# Release archive of the Windows program: segchain-<version>-win64.zip
# (win32 for the 32-bit build). Unpacked anywhere, it gives one folder of
# the archive's name, segchain-<version>-win64, and nothing beside it; in
# that folder the program, the command files that the host's external-
# command menu runs it from (one for each recommended command line, to be
# kept beside the program), the users' guides in English and Japanese, the
# licence and the list of changes, and the sample selection in sample/
# under the name the host gives the exchange file.
#   cmake --build build-win && (cd build-win && cpack -G ZIP)
#
# The text files are made from the repository's sources at build time, with
# CR LF line ends (and the guides and the list of changes, which hold
# Japanese, with the UTF-8 byte-order mark) so that Notepad on every
# supported Windows shows them as they are meant.

set(SEGCHAIN_PACKAGE_TEXT_DIR ${PROJECT_BINARY_DIR}/package)
set(SEGCHAIN_PACKAGE_TEXTS)
# segchain_package_text(source name-in-archive BOM-ON-or-OFF)
function(segchain_package_text source target bom)
  set(out ${SEGCHAIN_PACKAGE_TEXT_DIR}/${target})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source} -DOUT=${out}
      -DBOM=${bom} -P ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/crlf-text.cmake
    COMMENT "Writing ${target} for the release archive"
    VERBATIM)
  set(SEGCHAIN_PACKAGE_TEXTS ${SEGCHAIN_PACKAGE_TEXTS} ${out} PARENT_SCOPE)
endfunction()

segchain_package_text(docs/guide.en.md README-en.txt ON)
segchain_package_text(docs/README.ja.md README-ja.txt ON)
segchain_package_text(LICENSE LICENSE.txt OFF)
segchain_package_text(CHANGES CHANGES.txt ON)
segchain_package_text(samples/room.txt sample/JWC_TEMP.TXT OFF)

# The command files, written from their table by tools/command_files.py (in
# code page 932 with CR LF line ends, as the host and cmd.exe read them).
# Their names come from the same table, read again whenever it changes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(SEGCHAIN_COMMAND_TABLE ${PROJECT_SOURCE_DIR}/commands/command-files.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SEGCHAIN_COMMAND_TABLE})
execute_process(
  COMMAND ${Python3_EXECUTABLE} -B -m tools.command_files --names
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  OUTPUT_VARIABLE SEGCHAIN_COMMAND_FILES
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packaging: the command files' table could not be read")
endif()
string(REPLACE "\n" ";" SEGCHAIN_COMMAND_FILES "${SEGCHAIN_COMMAND_FILES}")
list(TRANSFORM SEGCHAIN_COMMAND_FILES PREPEND ${SEGCHAIN_PACKAGE_TEXT_DIR}/)
add_custom_command(OUTPUT ${SEGCHAIN_COMMAND_FILES}
  COMMAND ${Python3_EXECUTABLE} -B -m tools.command_files --out ${SEGCHAIN_PACKAGE_TEXT_DIR}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${SEGCHAIN_COMMAND_TABLE} ${PROJECT_SOURCE_DIR}/tools/command_files.py
    ${PROJECT_SOURCE_DIR}/tools/cli.py
  COMMENT "Writing the command files for the release archive"
  VERBATIM)

add_custom_target(package_texts ALL DEPENDS ${SEGCHAIN_PACKAGE_TEXTS} ${SEGCHAIN_COMMAND_FILES})

install(TARGETS segchain RUNTIME DESTINATION .)
install(FILES
    ${SEGCHAIN_PACKAGE_TEXT_DIR}/README-en.txt
    ${SEGCHAIN_PACKAGE_TEXT_DIR}/README-ja.txt
    ${SEGCHAIN_PACKAGE_TEXT_DIR}/LICENSE.txt
    ${SEGCHAIN_PACKAGE_TEXT_DIR}/CHANGES.txt
    ${SEGCHAIN_COMMAND_FILES}
  DESTINATION .)
install(FILES ${SEGCHAIN_PACKAGE_TEXT_DIR}/sample/JWC_TEMP.TXT DESTINATION sample)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SEGCHAIN_PACKAGE_ARCH win64)
else()
  set(SEGCHAIN_PACKAGE_ARCH win32)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME segchain)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME segchain-${PROJECT_VERSION}-${SEGCHAIN_PACKAGE_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The archive carries the program without its debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
