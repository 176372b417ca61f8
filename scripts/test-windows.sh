#!/usr/bin/env bash
# The Windows programs: cross builds them (64-bit and 32-bit), checks their
# imports and the release archive, and runs each under wine (the 64-bit one
# with wine64, the 32-bit one with wine32): the whole end-to-end suite, the
# differential test against the native build, and the held-file test.
#
# Installs the cross compilers and wine when they are missing and it may
# (root with apt-get). Where it cannot, it says so and skips the Windows
# part; under CI (CI=true) it must run, so there a missing tool fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
# The preloader reserves wine's fixed addresses before anything else is
# mapped; without it a run now and then fails to start ("failed to map the
# shared user data") when address-space randomisation puts something there.
PRELOADER=/usr/lib/wine/wine64-preloader
# The 32-bit loader, from Debian's i386 architecture (see below).
WINE32=/usr/lib/wine/wine
PACKAGES=(g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine64 wine64-preloader)
PACKAGES_I386=(wine32:i386)

have_tools() {
  command -v x86_64-w64-mingw32-g++ >/dev/null &&
    command -v i686-w64-mingw32-g++ >/dev/null &&
    command -v x86_64-w64-mingw32-objdump >/dev/null &&
    [ -x "$WINE" ] && [ -x "$WINESERVER" ] && [ -x "$PRELOADER" ] && [ -x "$WINE32" ]
}

skip() {
  if [ "${CI:-}" = true ]; then
    echo "test-windows: $1; CI must run the Windows tests" >&2
    exit 1
  fi
  echo "test-windows: SKIPPED the Windows program's tests: $1"
  echo "test-windows: to run them, install: ${PACKAGES[*]}, and after" \
    "'dpkg --add-architecture i386' and 'apt-get update': ${PACKAGES_I386[*]}"
  exit 0
}

if ! have_tools; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "test-windows: installing ${PACKAGES[*]} ${PACKAGES_I386[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # wine32 comes from the i386 architecture, which dpkg must know first.
    if ! { dpkg --add-architecture i386 && apt-get update -qq &&
      apt-get install -y -qq "${PACKAGES[@]}" "${PACKAGES_I386[@]}" >/dev/null; }; then
      skip "installing the cross compilers and wine failed"
    fi
    have_tools || skip "the cross compilers or wine are still missing after installing"
  else
    skip "the cross compilers or wine are missing, and installing needs root and apt-get"
  fi
fi

# One run at a time in this tree: runs started together wait their turn
# rather than build into the same folders at once.
mkdir -p build-win
exec 9>build-win/.test-windows.lock
flock 9

# Builds: the Windows programs, and the native program to compare with.
# The tests are not built in the cross builds. A build folder set up with
# another compiler is configured anew, since CMake keeps the first one.
compiler_of() { sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null; }
forget() { rm -rf "$1/CMakeCache.txt" "$1/CMakeFiles"; }
case "$(compiler_of build-win)" in *x86_64-w64-mingw32-*|'') ;; *) forget build-win ;; esac
case "$(compiler_of build-win32)" in *i686-w64-mingw32-*|'') ;; *) forget build-win32 ;; esac
case "$(compiler_of build-win-native)" in *mingw32*) forget build-win-native ;; esac
configure() {  # folder cmake-options...
  local dir=$1
  shift
  cmake -S . -B "$dir" --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
configure build-win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
configure build-win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake"
configure build-win-native -DSEGCHAIN_TESTS=OFF

failed=0

# Only system DLLs imported, in both programs.
python3 tests/windows/check_imports.py \
  pei-x86-64=build-win/segchain.exe pei-i386=build-win32/segchain.exe || failed=1

# The release archive.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-win/CMakeCache.txt)
rm -f build-win/segchain-*-win64.zip
(cd build-win && cpack -G ZIP >/dev/null)
python3 tests/windows/check_archive.py "build-win/segchain-$version-win64.zip" README.md || failed=1

# Wine, in prefixes of this run's own so that no other run's server is
# touched: one for each program, each with a persistent server for the
# whole run (without it every run of the program starts and stops one,
# seconds each), and made once up front, since the first run in a new
# prefix prints wine's set-up messages.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no runtime installers
prefixes=()
stop_wine() {
  for p in "${prefixes[@]}"; do
    WINEPREFIX=$p "$WINESERVER" -k 2>/dev/null || true
    WINEPREFIX=$p "$WINESERVER" -w 2>/dev/null || true
    rm -rf "$p"
  done
}
trap stop_wine EXIT
start_wine() {  # loader [WINEARCH]: makes a prefix, starts its server, sets WINEPREFIX
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/segchain-wine.XXXXXX")
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  # The server gives a new prefix its kind: it must know it too.
  if [ -n "${2:-}" ]; then export WINEARCH=$2; else unset WINEARCH; fi
  "$WINESERVER" -p
  "$1" wineboot --init >/dev/null 2>&1 || { echo "test-windows: wineboot failed" >&2; exit 1; }
}

# One Windows program under its loader: the end-to-end suite, both builds
# on the same generated selections, files held by another program.
test_program() {  # build-folder loader label
  local build=$1 loader=$2 label=$3
  echo "test-windows: the $label program, $build/segchain.exe under $loader"
  python3 tests/e2e/run_cases.py --program "$root/$build/segchain.exe" --launcher "$loader" \
    -j "$jobs" tests/e2e/cases || failed=1
  rm -rf "$build/differential-failures"
  python3 tests/windows/differential.py --native build-win-native/segchain \
    --windows "$build/segchain.exe" --launcher "$loader" -j "$jobs" \
    --keep "$build/differential-failures" || failed=1
  python3 tests/windows/held_file.py --build "$build" --launcher "$loader" --label "$label" || failed=1
}

# The 64-bit program, with wine64.
start_wine "$WINE"
test_program build-win "$WINE" 64-bit

# ------------------------------------------------------------- 32-bit
# The 32-bit program, with Debian's wine32 (package wine32:i386, from the
# i386 architecture): a 32-bit prefix of its own (WINEARCH=win32), served
# by the same server program as the 64-bit one, and the 32-bit loader.
start_wine "$WINE32" win32
test_program build-win32 "$WINE32" 32-bit
# ------------------------------------------------------------- 32-bit end

if [ "$failed" != 0 ]; then
  echo "test-windows: FAILED (differential failures, if any, kept in build-win*/differential-failures)"
fi
exit "$failed"
