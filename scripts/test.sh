#!/usr/bin/env bash
# Installs what is missing, builds Lexor and runs every test: core, window,
# process and end-to-end tests on a private X server; then builds and runs
# the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# Any sanitizer report fails its test; tests/sanitizers.supp lists the leaks
# that belong to system libraries (also for the program the scripts start).
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXOR_SANITIZE=ON -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The Windows build's tests under Wine, where this machine has the Qt for
# Windows that scripts/windows.sh builds (it takes long on a fresh machine,
# so this script never builds it).
if [ -f "$(scripts/windows.sh --print-qt)/.lexor-complete" ]; then
  LEXOR_LINUX_DICT=$PWD/build-test/bin/lexor-dict scripts/windows.sh --test
else
  echo "Windows tests: not run, this machine has no Qt for Windows yet (scripts/windows.sh builds it)"
fi
