# Shared part of the mingw-w64 cross toolchains; the toolchain files set
# SEGCHAIN_MINGW_TRIPLET and then include this file.
#
# The program is linked statically (runtime, libgcc, libstdc++) so that
# segchain.exe runs on any Windows without extra DLLs: it imports only
# system DLLs such as KERNEL32.dll and msvcrt.dll.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER   ${SEGCHAIN_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SEGCHAIN_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER  ${SEGCHAIN_MINGW_TRIPLET}-windres)
# Debian ships the POSIX-thread and Win32-thread flavours of the compiler;
# the program uses no threads, and the plain names work with either.

set(CMAKE_FIND_ROOT_PATH /usr/${SEGCHAIN_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# mingw-w64's own conforming stdio rather than the system runtime's, should
# any printf-family call remain; it also keeps the C99 formats.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
