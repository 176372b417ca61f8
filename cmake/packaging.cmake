# Release archive of the Windows program: segchain-<version>-win64.zip
# (win32 for the 32-bit build) holding segchain.exe and README.md at its
# top level, so that unpacking it anywhere gives the program ready to copy.
#   cmake --build build-win && (cd build-win && cpack -G ZIP)

install(TARGETS segchain RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SEGCHAIN_PACKAGE_ARCH win64)
else()
  set(SEGCHAIN_PACKAGE_ARCH win32)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME segchain)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME segchain-${PROJECT_VERSION}-${SEGCHAIN_PACKAGE_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The archive carries the program without its debugging information.
set(CPACK_STRIP_FILES ON)
include(CPack)
