#!/usr/bin/env bash
# Builds Lexor in Release and prints its benchmark figures, each beside a
# baseline measured in the same run (these machines are noisy; the ratios
# are what to compare), then the Windows build's start-up and memory under
# Wine where this machine has the Qt for Windows:
#   bench.sh           the full run, idle CPU over 60 s (a few minutes)
#   bench.sh --quick   fewer repetitions, idle CPU over 10 s
set -euo pipefail
cd "$(dirname "$0")/.."

# Start-up under Wine varies far more from one start to the next: more runs.
quick="" idle=60 runs=7 wine_runs=21
if [ "${1:-}" = --quick ]; then
  quick=--quick idle=10 runs=3 wine_runs=9
fi

scripts/install-deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target lexor lexor-bench lexor-tray-minimal lexor-bench-tray \
  lexor-bench-learn >/dev/null
# The progress store's benchmark, where the build has the learning modules.
if cmake --build build-bench -j"$(nproc)" --target lexor-bench-progress >/dev/null 2>&1; then progress=1; else progress=0; fi

echo
build-bench/bin/lexor-bench $quick 2>/dev/null
echo
build-bench/bin/lexor-bench-learn $quick 2>/dev/null
if [ "$progress" = 1 ]; then
  echo
  build-bench/bin/lexor-bench-progress $quick 2>/dev/null
fi

# Start-up and idle: a private X server with a tray host, no window manager.
tmp=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$tmp/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
trayer --edge bottom --align right --widthtype request --height 28 \
       --SetDockType true --transparent false >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")' && break
  sleep 0.1
done

echo
build-bench/bin/lexor-bench-tray --lexor build-bench/bin/lexor --minimal build-bench/bin/lexor-tray-minimal \
  --runs "$runs" --idle "$idle" 2>/dev/null

# The same two figures for the Windows build under Wine, where this machine
# has the Qt for Windows that scripts/windows.sh builds (it takes long on a
# fresh machine, so this script never builds it).
echo
if [ -f "$(scripts/windows.sh --print-qt)/.lexor-complete" ]; then
  scripts/windows.sh --stage >/dev/null
  bench/wine_tray_bench.sh build-bench/bin/lexor-bench-tray build-win/stage build-win/bin/lexor-tray-minimal.exe "$wine_runs"
else
  echo "Windows figures: not measured, this machine has no Qt for Windows yet (scripts/windows.sh builds it)"
fi
