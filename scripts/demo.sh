#!/usr/bin/env bash
# Builds segchain and shows what it does to the bundled sample selection:
# runs it as the host would, in a scratch folder, and draws the selection
# and the result side by side. Installs first what building needs
# (bash scripts/setup.sh --demo).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'EOT'
usage: bash scripts/demo.sh [--help] [SEGCHAIN OPTIONS ...]

Builds segchain in build/, runs it as the host would on the sample
selection samples/room.txt (copied into build/demo/scratch/ as
JWC_TEMP.TXT), prints a summary and writes into build/demo/:

  selection.svg    the selection, as the host hands it over
  result.svg       what segchain gives back
  index.html       both side by side (open it in a browser)
  result.txt       the exchange file as segchain left it
  screenshot.png   index.html as headless chromium renders it (only where
                   chromium is installed)

SEGCHAIN OPTIONS go to segchain as they stand, for example /m1 (the chain
as one polyline block) or -t1 (a test level: the result stays in the work
file). --help (or -h) shows this text; any other word that begins with --
is refused.

Environment: SEGCHAIN_BUILD_DIR (default build), SEGCHAIN_SAMPLE (default
samples/room.txt).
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
sample=${SEGCHAIN_SAMPLE:-samples/room.txt}

bash scripts/setup.sh --demo

echo "== building segchain in $build/"
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target segchain -j >/dev/null

out="$build/demo"
scratch="$out/scratch"
rm -rf "$out"
mkdir -p "$scratch"

echo "== running segchain on $sample in $scratch/${options[*]:+ with options ${options[*]}}"
python3 -m tools.host --program "$build/segchain" --folder "$scratch" \
  --save "$out/result.txt" "$sample" -- ${options[@]+"${options[@]}"}

echo "== drawing"
python3 -m tools.svg compare "$sample" "$out/result.txt" --out-dir "$out" >/dev/null
shot="screenshot:     (none: chromium is not installed; bash scripts/setup.sh installs it)"
if python3 -c 'import sys; from tools import svg; sys.exit(svg.find_chromium() is None)'; then
  python3 -m tools.svg screenshot "$out/index.html" "$out/screenshot.png" --size 1200,900 >/dev/null
  shot="screenshot:     $PWD/$out/screenshot.png"
fi
cat <<EOT
Pictures written:
  selection:      $PWD/$out/selection.svg
  result:         $PWD/$out/result.svg
  side by side:   $PWD/$out/index.html   (open it in a browser)
  $shot
The result file segchain gave back is $PWD/$out/result.txt
EOT
