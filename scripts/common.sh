# Sourced by the test scripts.
#
# skip PART REASON: says that PART of the tests cannot run here and why.
# Under CI (CI=true), where every part must run, that is a failure: the
# script exits 1. Elsewhere it goes on, and the caller leaves the part out.
skip() {
  if [ "${CI:-}" = true ]; then
    echo "$1: FAILED, $2 (CI must run it; bash scripts/setup.sh installs what is missing)" >&2
    exit 1
  fi
  echo "$1: SKIPPED, $2 (bash scripts/setup.sh installs what is missing)"
}

# has_benchmark: Google Benchmark's header is there to build against.
has_benchmark() {
  [ -e /usr/include/benchmark/benchmark.h ] || [ -e /usr/local/include/benchmark/benchmark.h ]
}

# test_tmp BUILD: the unit tests' scratch files go into BUILD/test-tmp, so
# that runs in other trees on the same machine, which make files of the
# same names, do not meet them in /tmp.
test_tmp() {
  local dir=$1/test-tmp
  [[ $dir == /* ]] || dir=$PWD/$dir
  mkdir -p "$dir"
  export TEST_TMPDIR=$dir/
}

# record_option [--record]: sets record to 1 when the script (which takes
# no other argument) is asked to record its figures, to nothing otherwise.
record_option() {
  record=
  case "${1:-}" in
    --record) record=1 ;;
    '') ;;
    *) echo "usage: bash $0 [--record]" >&2; exit 2 ;;
  esac
}

# record_figures SECTION: puts standard input in place of that section of
# docs/figures.md (between its BEGIN and END lines). Refused under CI: the
# figures are recorded on purpose, by hand, never by a test run.
record_figures() {
  local section=$1 file=docs/figures.md new
  if [ "${CI:-}" = true ]; then
    echo "figures: not recorded under CI" >&2
    return 1
  fi
  if ! grep -qx "<!-- BEGIN $section -->" "$file" || ! grep -qx "<!-- END $section -->" "$file"; then
    echo "figures: $file has no section $section" >&2
    return 1
  fi
  new=$(mktemp)
  cat >"$new"
  awk -v begin="<!-- BEGIN $section -->" -v end="<!-- END $section -->" -v new="$new" '
    $0 == begin { print; while ((getline line < new) > 0) print line; inside = 1; next }
    $0 == end { inside = 0 }
    !inside { print }' "$file" >"$file.tmp"
  mv "$file.tmp" "$file"
  rm -f "$new"
  echo "figures: $section recorded in $file"
}

# machine: the machine in words, for a recorded figure.
machine() {
  local model
  model=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo 2>/dev/null | head -1)
  echo "$(nproc) CPUs${model:+ ($model)}, $(g++ -dumpfullversion 2>/dev/null | sed 's/^/g++ /')"
}
