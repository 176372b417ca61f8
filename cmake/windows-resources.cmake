# Resources of the Windows program, made from the version of project() in
# CMakeLists.txt and compiled by mingw-w64's windres, which the toolchain
# files name as CMAKE_RC_COMPILER:
# - the version resource (file and product version, description,
#   copyright, original file name), which Windows shows under the
#   program's Properties, Details;
# - the application manifest (src/run/segchain.manifest.in), which the
#   loader reads when it starts the program.

enable_language(RC)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(SEGCHAIN_MANIFEST_ARCH amd64)
else()
  set(SEGCHAIN_MANIFEST_ARCH x86)
endif()
configure_file(${PROJECT_SOURCE_DIR}/src/run/segchain.manifest.in
  ${PROJECT_BINARY_DIR}/segchain.manifest @ONLY)
set(SEGCHAIN_MANIFEST_FILE ${PROJECT_BINARY_DIR}/segchain.manifest)
configure_file(${PROJECT_SOURCE_DIR}/src/run/segchain.rc.in
  ${PROJECT_BINARY_DIR}/segchain.rc @ONLY)
# windres does not see what the resource script includes from the build
# folder: name the manifest as a dependency so that a change rebuilds it.
set_source_files_properties(${PROJECT_BINARY_DIR}/segchain.rc PROPERTIES
  OBJECT_DEPENDS ${SEGCHAIN_MANIFEST_FILE})
target_sources(segchain PRIVATE ${PROJECT_BINARY_DIR}/segchain.rc)
