#!/usr/bin/env bash
# Installs what a new Debian machine lacks, with apt-get (as root):
#
#   bash scripts/setup.sh --demo    what building and running segchain needs
#   bash scripts/setup.sh [--full]  that, and what every test needs: the
#                                   cross compilers, wine (64-bit and 32-bit)
#                                   with the Japanese locale ja_JP.UTF-8 that
#                                   it runs the Windows programs in, strace,
#                                   gcovr, clang with its fuzzer runtime,
#                                   chromium, Google Test, Google Benchmark,
#                                   and the DXF drawings of librecad-data,
#                                   which the tests and the benchmarks turn
#                                   into exchange files
#
# Packages that are installed already are skipped; when nothing is missing
# nothing is run. Otherwise apt-get update comes first (after adding the
# i386 architecture for the 32-bit wine). Without root or apt-get it names
# what is missing and exits 1.
set -euo pipefail

profile=full
case "${1:-}" in
  --demo) profile=demo ;;
  --full | '') ;;
  *) echo "usage: bash scripts/setup.sh [--demo | --full]" >&2; exit 2 ;;
esac

demo=(cmake make g++ python3)
full=("${demo[@]}" libgtest-dev libbenchmark-dev
      g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64
      wine64 wine64-preloader wine32:i386 locales
      strace gcovr clang libclang-rt-14-dev chromium librecad-data)
if [ "$profile" = demo ]; then wanted=("${demo[@]}"); else wanted=("${full[@]}"); fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The Windows programs run under wine in a Japanese locale, where wine gives
# them code page 932 (scripts/test-windows.sh); the locale is made from the
# package locales.
has_japanese_locale() { locale -a 2>/dev/null | grep -qix 'ja_JP.utf-\?8'; }
make_japanese_locale() {
  [ "$profile" = demo ] || has_japanese_locale || {
    echo "setup ($profile): making the locale ja_JP.UTF-8"
    localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
  }
}

missing=()
for package in "${wanted[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ] && { [ "$profile" = demo ] || has_japanese_locale; }; then
  echo "setup ($profile): everything is installed"
  exit 0
fi
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "setup ($profile): missing ${missing[*]:-the locale ja_JP.UTF-8}; run this script as root on Debian to install them" >&2
  exit 1
fi
if [ ${#missing[@]} -eq 0 ]; then
  make_japanese_locale
  echo "setup ($profile): done"
  exit 0
fi

echo "setup ($profile): installing ${missing[*]}"
for package in "${missing[@]}"; do
  if [[ $package == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}" >/dev/null
make_japanese_locale
echo "setup ($profile): done"
