#!/usr/bin/env bash
# Builds segchain and shows what it does to the bundled sample selection,
# with the options given and in route mode: runs it as the host would, in
# a scratch folder, and draws the selection and each result side by side. Installs first what building needs
# (bash scripts/setup.sh --demo).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOT'
usage: bash scripts/demo.sh [--help] [SEGCHAIN OPTIONS ...]

Builds segchain in build/ and runs it as the host would (in a scratch
folder, the selection copied into it as JWC_TEMP.TXT) on the sample
selection samples/room-shuffled.txt: the room of the pictures, its
elements in the order in which they might have been drawn. It runs twice,
once with the options given and once in route mode, /r added to them;
it prints a summary of each run and writes into build/demo/:

  selection.svg    the selection, as the host hands it over
  result.svg       what segchain gives back with the options given
  index.html       both side by side (open it in a browser)
  result.txt       the exchange file as segchain left it
  route/           the same four for the run with /r
  screenshot.png   index.html as headless chromium renders it, and
                   route/screenshot.png (only where chromium is installed)

SEGCHAIN OPTIONS go to segchain as they stand, for example /m1 (the chain
as one polyline block) or -t1 (a test level: the result stays in the work
file). --help (or -h) shows this text; any other word that begins with --
is refused.

Environment: SEGCHAIN_BUILD_DIR (default build), SEGCHAIN_SAMPLE (default
samples/room-shuffled.txt; samples/room.txt is the room in the order of
its walls).
EOT
}

options=()
for arg in "$@"; do
  case "$arg" in
    --help | -h) usage; exit 0 ;;
    --*) echo "demo: no option $arg (bash scripts/demo.sh --help tells what it takes)" >&2; exit 2 ;;
    *) options+=("$arg") ;;
  esac
done

build=${SEGCHAIN_BUILD_DIR:-build}
sample=${SEGCHAIN_SAMPLE:-samples/room-shuffled.txt}

bash scripts/setup.sh --demo

echo "== building segchain in $build/"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target segchain -j >/dev/null

out="$build/demo"
rm -rf "$out"

# One run of segchain on the sample and its pictures, into the folder $1;
# the other words go to segchain.
run_and_draw() {
  local into=$1
  shift
  mkdir -p "$into/scratch"
  echo "== running segchain on $sample in $into/scratch/${*:+ with options $*}"
  python3 -m tools.host --program "$build/segchain" --folder "$into/scratch" \
    --save "$into/result.txt" "$sample" -- "$@"
  python3 -m tools.svg compare "$sample" "$into/result.txt" --out-dir "$into" >/dev/null
  if python3 -c 'import sys; from tools import svg; sys.exit(svg.find_chromium() is None)'; then
    python3 -m tools.svg screenshot "$into/index.html" "$into/screenshot.png" \
      --size 1200,900 >/dev/null
  fi
}

run_and_draw "$out" ${options[@]+"${options[@]}"}
run_and_draw "$out/route" /r ${options[@]+"${options[@]}"}

shot="screenshots:    (none: chromium is not installed; bash scripts/setup.sh installs it)"
if [ -f "$out/screenshot.png" ]; then
  shot="screenshots:    $PWD/$out/screenshot.png, $PWD/$out/route/screenshot.png"
fi
cat <<EOT
Pictures written:
  selection:      $PWD/$out/selection.svg
  result:         $PWD/$out/result.svg
  with /r:        $PWD/$out/route/result.svg
  side by side:   $PWD/$out/index.html, $PWD/$out/route/index.html   (open them in a browser)
  $shot
The result files segchain gave back are $PWD/$out/result.txt and
$PWD/$out/route/result.txt
EOT
