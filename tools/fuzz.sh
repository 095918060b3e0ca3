#!/usr/bin/env bash
# Runs the libFuzzer targets of the fuzz build: tools/fuzz.sh SECONDS [TARGET...] (all of fuzz/ when
# none is named). Each target starts from its seed corpus (fuzz/corpus/<target>/, only read) and
# keeps what it finds (new inputs, crashes, its log) in build/fuzz/runs/<target>/. At most
# FUZZ_JOBS targets (6 unless set) run at once; FUZZ_SEED fixes the fuzzer's random seed (CI, so
# that a run goes the same way every time). Fails when any target finds something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi
jobs=${FUZZ_JOBS:-6}

run_one() {
  local target=$1 seconds=$2
  local out=build/fuzz/runs/$target
  if [ ! -x "build/fuzz/bin/fuzz_$target" ]; then
    echo "FUZZ $target: no such target (build/fuzz/bin/fuzz_$target is not built)"
    return 1
  fi
  rm -rf "$out"
  mkdir -p "$out/corpus" "$out/artifacts"
  cp -r "fuzz/corpus/$target/." "$out/corpus/" 2>/dev/null || true
  local started=$SECONDS status=0
  local seed=()
  [ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
  # A unit slower than 25 s counts as a finding (a hang), as does more than 2 GB of memory.
  "build/fuzz/bin/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    "${seed[@]}" -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$out/corpus" >"$out/log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/log" | grep -o '[0-9]*$' || echo '?')
  if ((status != 0)) || [ -n "$(ls -A "$out/artifacts")" ]; then
    echo "FUZZ $target: FOUND something after $((SECONDS - started)) s ($runs runs): see $out/log and $out/artifacts/"
    return 1
  fi
  echo "FUZZ $target: nothing found in $((SECONDS - started)) s ($runs runs)"
}
export -f run_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds"
