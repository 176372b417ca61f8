#!/usr/bin/env bash
# Builds segchain and shows what it does to the bundled sample selection:
# runs it as the host would, in a scratch folder, and writes a picture of
# the selection and one of the result, side by side. Installs first what
# building needs (bash scripts/setup.sh --demo).
#
#   bash scripts/demo.sh [SEGCHAIN OPTIONS]      e.g. bash scripts/demo.sh /m1
#
# Environment: SEGCHAIN_BUILD_DIR (default build), SEGCHAIN_SAMPLE
# (default samples/room.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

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

echo "== running segchain on $sample in $scratch/ ${*:+with options $*}"
python3 -m tools.host --program "$build/segchain" --folder "$scratch" \
  --save "$out/result.txt" "$sample" "$@"

echo "== drawing"
python3 -m tools.svg compare "$sample" "$out/result.txt" --out-dir "$out" >/dev/null
cat <<EOT
Pictures written:
  selection (before): $PWD/$out/selection.svg
  result (after):     $PWD/$out/result.svg
  side by side:       $PWD/$out/index.html   (open it in a browser)
The result file segchain gave back is $PWD/$out/result.txt
EOT
