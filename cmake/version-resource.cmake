# Version resource of the Windows program (file and product version,
# description, copyright, original file name), made from the version of
# project() in CMakeLists.txt and compiled by mingw-w64's windres, which the
# toolchain files name as CMAKE_RC_COMPILER.

enable_language(RC)
configure_file(${PROJECT_SOURCE_DIR}/src/run/segchain.rc.in
  ${PROJECT_BINARY_DIR}/segchain.rc @ONLY)
target_sources(segchain PRIVATE ${PROJECT_BINARY_DIR}/segchain.rc)
