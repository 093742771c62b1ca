#!/usr/bin/env bash
# Makes the Debian package lexor_<version>_<arch>.deb from a Release build
# in build-release/ and leaves it in the current folder's package/ (or the
# folder given).
#   package.sh [OUTPUT_DIR]
set -euo pipefail
out=$(realpath -m "${1:-package}")
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
(cd build-release && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
ls "$out"/lexor_*.deb
