#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   fuzz.sh [seconds] [target...]    default: 60 seconds each, every target
# The growing corpus lives in build-fuzz/corpus/<target>, seeded from
# fuzz/corpus/<target>. An input that crashes, leaks, hangs or runs out of
# memory is moved to fuzz/regressions/<target>/, which the test suite
# replays (tests/fuzz_regressions); the script then exits with 1.
# At the end it prints, for each target, the executions, the coverage
# (edges and features) and the corpus size it reached.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(dict table ini color version)

scripts/install-deps.sh build
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXOR_FUZZ=ON \
  -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

found=0
summary=()
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  artifacts=build-fuzz/artifacts/$t
  mkdir -p "$corpus" "$artifacts"
  cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  echo "== fuzz_$t for ${seconds} s"
  status=0
  # One process on one core; stops at the first fault it finds.
  build-fuzz/bin/fuzz_"$t" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"build-fuzz/fuzz_$t.log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)|^Done' "build-fuzz/fuzz_$t.log" || true
  # The last status line holds the coverage: "#N ... cov: E ft: F corp: C/...".
  last=$(grep -E '^#[0-9]+' "build-fuzz/fuzz_$t.log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-fuzz/fuzz_$t.log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  [ "$status" -ne 0 ] && result="failed (exit $status)"
  summary+=("$(printf '%-14s %8s s %12s %8s %8s %8s   %s' "fuzz_$t" "$seconds" "${execs:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "$result")")
  shopt -s nullglob
  kept=("$artifacts"/crash-* "$artifacts"/leak-* "$artifacts"/timeout-* "$artifacts"/oom-* "$artifacts"/slow-unit-*)
  shopt -u nullglob
  if [ "$status" -ne 0 ] || [ ${#kept[@]} -gt 0 ]; then
    found=1
    mkdir -p fuzz/regressions/"$t"
    for f in "${kept[@]}"; do
      mv "$f" fuzz/regressions/"$t"/
      echo "   kept fuzz/regressions/$t/$(basename "$f")"
    done
    echo "   fuzz_$t failed (exit $status); see build-fuzz/fuzz_$t.log"
    tail -n 40 "build-fuzz/fuzz_$t.log"
  fi
done
echo
printf '%-14s %10s %12s %8s %8s %8s   %s\n' target time executions edges features corpus result
printf '%s\n' "${summary[@]}"
exit "$found"
