#!/usr/bin/env bash
# The Windows program: cross builds it (64-bit, and 32-bit to prove that it
# compiles), checks its imports and both release archives, and runs under
# wine the whole end-to-end suite and the differential test against the
# native build.
#
# Installs nothing (bash scripts/setup.sh does): where the cross compiler
# or wine is missing it says so and skips the Windows part; under CI
# (CI=true) it must run, so there a missing tool fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
# The preloader reserves wine's fixed addresses before anything else is
# mapped; without it a run now and then fails to start ("failed to map the
# shared user data") when address-space randomisation puts something there.
PRELOADER=/usr/lib/wine/wine64-preloader

have_tools() {
  command -v x86_64-w64-mingw32-g++ >/dev/null &&
    command -v i686-w64-mingw32-g++ >/dev/null &&
    command -v x86_64-w64-mingw32-objdump >/dev/null &&
    [ -x "$WINE" ] && [ -x "$WINESERVER" ] && [ -x "$PRELOADER" ]
}

if ! have_tools; then
  skip "test-windows" "the cross compilers (mingw-w64) or wine64 with its preloader are missing"
  exit 0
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
python3 -m tests.windows.check_imports \
  pei-x86-64=build-win/segchain.exe pei-i386=build-win32/segchain.exe || failed=1

# The release archives of both programs: their content, and the check
# itself on spoilt copies of them.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-win/CMakeCache.txt)
archives=("build-win/segchain-$version-win64.zip" "build-win32/segchain-$version-win32.zip")
for dir in build-win build-win32; do
  rm -f "$dir"/segchain-*.zip
  (cd "$dir" && cpack -G ZIP >/dev/null)
done
python3 -m tests.windows.check_archive "${archives[@]}" || failed=1
python3 -m tests.windows.check_archive_test "${archives[@]}" || failed=1

# Wine, in prefixes of this run's own, so that no other run's server is
# touched.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no runtime installers
wine_started=()
stop_wine() {
  local entry
  for entry in ${wine_started[@]+"${wine_started[@]}"}; do
    WINEPREFIX=${entry#* } "${entry%% *}" -k 2>/dev/null || true
    WINEPREFIX=${entry#* } "${entry%% *}" -w 2>/dev/null || true
    rm -rf "${entry#* }"
  done
}
trap stop_wine EXIT
# start_wine VAR LOADER SERVER: makes a new prefix and puts its folder in
# VAR; run LOADER with WINEPREFIX set to it. The prefix gets a persistent
# server for the whole run (without it every run of the program starts and
# stops one, seconds each) and is set up once up front, since the first run
# in a new prefix prints wine's set-up messages. Both are ended on exit.
start_wine() {
  local var=$1 loader=$2 server=$3 prefix
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/segchain-wine.XXXXXX")
  wine_started+=("$server $prefix")
  WINEPREFIX=$prefix "$server" -p
  WINEPREFIX=$prefix "$loader" wineboot --init >/dev/null 2>&1 ||
    { echo "test-windows: wineboot failed in $prefix" >&2; exit 1; }
  printf -v "$var" %s "$prefix"
}
start_wine prefix64 "$WINE" "$WINESERVER"

# The end-to-end suite against the Windows program.
WINEPREFIX=$prefix64 python3 -m tests.e2e.run_cases --program "$root/build-win/segchain.exe" \
  --launcher "$WINE" -j "$jobs" tests/e2e/cases || failed=1

# Both builds on the same generated selections.
rm -rf build-win/differential-failures
WINEPREFIX=$prefix64 python3 -m tests.windows.differential --native build-win-native/segchain \
  --windows build-win/segchain.exe --launcher "$WINE" -j "$jobs" \
  --keep build-win/differential-failures || failed=1

if [ "$failed" != 0 ]; then
  echo "test-windows: FAILED (differential failures, if any, kept in build-win/differential-failures)"
fi
exit "$failed"
