# Cross build of the 32-bit Windows program with Debian's mingw-w64
# (package g++-mingw-w64-i686), for users on old machines:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SEGCHAIN_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
# Doubles in SSE2 registers, never in the x87 unit's 80-bit ones, so that
# every intermediate result is rounded to double exactly as in the 64-bit
# builds and ties between squared distances are decided alike. SSE2 is
# on every x86 processor since 2003 and required by every supported Windows.
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")
