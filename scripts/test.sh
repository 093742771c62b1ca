#!/usr/bin/env bash
# Installs what is missing, builds Lexor and runs every test: core, window,
# process and end-to-end tests on a private X server; then builds and runs
# the same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
# ccache keeps what was compiled, across runs and across clones on this
# machine (paths are taken relative to the clone): a second run, or a new
# clone, compiles only what changed.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
fi
# The tests run on a Release build (-O3) with warnings as errors: what a
# release is built as, and where GCC warns most, checked by the same build.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DLEXOR_WERROR=ON >/dev/null
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

# Any sanitizer report fails its test; the leaks that belong to system
# libraries (tests/sanitizers.supp) are built into each executable, so a
# test rerun by hand, or the program a script starts, suppresses the same.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXOR_SANITIZE=ON -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$(nproc)"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The Windows build's tests under Wine, where this machine has the Qt for
# Windows that scripts/windows.sh builds (it takes long on a fresh machine,
# so this script never builds it).
if [ -f "$(scripts/windows.sh --print-qt)/.lexor-complete" ]; then
  LEXOR_LINUX_DICT=$PWD/build-test/bin/lexor-dict scripts/windows.sh --test
else
  echo "Windows tests: not run, this machine has no Qt for Windows yet (scripts/windows.sh builds it)"
fi
