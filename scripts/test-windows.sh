#!/usr/bin/env bash
# The Windows programs: cross builds them (64-bit and 32-bit), checks their
# imports and both release archives, and runs each under wine (the 64-bit
# one with wine64, the 32-bit one with wine32): the whole end-to-end suite,
# the differential test against the native build, the held-file test, and
# the command files of its archive run with cmd /c as the host runs them.
#
# Installs nothing (bash scripts/setup.sh does): where the cross compilers
# or wine are missing it says so and skips the Windows part; under CI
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
# The 32-bit loader (package wine32:i386, from Debian's i386 architecture).
WINE32=/usr/lib/wine/wine

have_tools() {
  command -v x86_64-w64-mingw32-g++ >/dev/null &&
    command -v i686-w64-mingw32-g++ >/dev/null &&
    command -v x86_64-w64-mingw32-objdump >/dev/null &&
    [ -x "$WINE" ] && [ -x "$WINESERVER" ] && [ -x "$PRELOADER" ] && [ -x "$WINE32" ] &&
    locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'
}

if ! have_tools; then
  skip "test-windows" "the cross compilers (mingw-w64), wine64 with its preloader, wine32 or the locale ja_JP.UTF-8 are missing"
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

# The release archives of both programs: their content (the command files'
# options run by the native program), and the check itself on spoilt copies
# of them.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-win/CMakeCache.txt)
archives=("build-win/segchain-$version-win64.zip" "build-win32/segchain-$version-win32.zip")
for dir in build-win build-win32; do
  rm -f "$dir"/segchain-*.zip
  (cd "$dir" && cpack -G ZIP >/dev/null)
done
python3 -m tests.windows.check_archive --program build-win-native/segchain "${archives[@]}" ||
  failed=1
python3 -m tests.windows.check_archive_test --program build-win-native/segchain "${archives[@]}" ||
  failed=1

# Wine, in prefixes of this run's own, so that no other run's server is
# touched, and in a Japanese locale, where wine gives the programs code page
# 932 as a Japanese Windows does; wine itself takes the names on the Linux
# disk and its arguments in UTF-8 (the tests' --names utf-8).
export LC_ALL=ja_JP.UTF-8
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
# start_wine VAR LOADER SERVER [ARCH]: makes a new prefix and puts its
# folder in VAR; run LOADER with WINEPREFIX set to it. The prefix gets a
# persistent server for the whole run (without it every run of the program
# starts and stops one, seconds each) and is set up once up front, since
# the first run in a new prefix prints wine's set-up messages. Both are
# ended on exit. ARCH (win32) makes a 32-bit prefix: the server gives a new
# prefix its kind, so it must be told too.
start_wine() {
  local var=$1 loader=$2 server=$3 arch=${4:-} prefix
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/segchain-wine.XXXXXX")
  wine_started+=("$server $prefix")
  local kind=()
  [ -z "$arch" ] || kind=("WINEARCH=$arch")
  env ${kind[@]+"${kind[@]}"} WINEPREFIX="$prefix" "$server" -p
  env ${kind[@]+"${kind[@]}"} WINEPREFIX="$prefix" "$loader" wineboot --init >/dev/null 2>&1 ||
    { echo "test-windows: wineboot failed in $prefix" >&2; exit 1; }
  printf -v "$var" %s "$prefix"
}

# One Windows program under its loader: the end-to-end suite, both builds
# on the same generated selections, files held by another program, the
# help in Japanese and in English, the command files of its archive.
test_program() {  # prefix build-folder loader label archive
  local prefix=$1 build=$2 loader=$3 label=$4 archive=$5
  echo "test-windows: the $label program, $build/segchain.exe under $loader"
  WINEPREFIX=$prefix python3 -m tests.e2e.run_cases --program "$root/$build/segchain.exe" \
    --launcher "$loader" --names utf-8 --console-cp932 -j "$jobs" tests/e2e/cases || failed=1
  rm -rf "$build/differential-failures"
  WINEPREFIX=$prefix python3 -m tests.windows.differential --native build-win-native/segchain \
    --windows "$build/segchain.exe" --launcher "$loader" -j "$jobs" \
    --keep "$build/differential-failures" || failed=1
  WINEPREFIX=$prefix python3 -m tests.windows.held_file --build "$build" --launcher "$loader" \
    --label "$label" || failed=1
  WINEPREFIX=$prefix python3 -m tests.windows.help_language --program "$build/segchain.exe" \
    --launcher "$loader" || failed=1
  WINEPREFIX=$prefix python3 -m tests.windows.command_files --launcher "$loader" -j "$jobs" \
    "$archive" || failed=1
}

# The 64-bit program, with wine64.
start_wine prefix64 "$WINE" "$WINESERVER"
test_program "$prefix64" build-win "$WINE" 64-bit "${archives[0]}"

# ------------------------------------------------------------- 32-bit
# The 32-bit program, with Debian's wine32 (package wine32:i386): a 32-bit
# prefix of its own, served by the same server program as the 64-bit one,
# and the 32-bit loader.
start_wine prefix32 "$WINE32" "$WINESERVER" win32
test_program "$prefix32" build-win32 "$WINE32" 32-bit "${archives[1]}"
# ------------------------------------------------------------- 32-bit end

if [ "$failed" != 0 ]; then
  echo "test-windows: FAILED (differential failures, if any, kept in build-win*/differential-failures)"
fi
exit "$failed"
