#!/usr/bin/env bash
# Installs what a new machine lacks (bash scripts/setup.sh), builds segchain
# and runs every test: the native build's CTest suite, the hardening tests
# and the Windows program under wine. A part whose tools are missing is
# skipped with a line that says so; under CI (CI=true) it fails instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! bash scripts/setup.sh --full; then
  [ "${CI:-}" != true ] || exit 1
  echo "run-tests: going on without what could not be installed"
fi
bash scripts/test-native.sh
HARDENING_PROGRAM=build/segchain bash scripts/test-hardening.sh
bash scripts/test-windows.sh
