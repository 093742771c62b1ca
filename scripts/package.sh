#!/usr/bin/env bash
# Makes the Debian packages lexor_<version>_<arch>.deb and
# lexor-speech_<version>_<arch>.deb from a Release build in build-release/
# and leaves them in the current folder's package/ (or the folder given).
#   package.sh [--piuparts] [OUTPUT_DIR]
# --piuparts then installs, upgrades and removes them in a fresh Debian 12
# chroot with piuparts (as root, a few minutes, needs a Debian mirror).
set -euo pipefail
piuparts=""
if [ "${1:-}" = --piuparts ]; then
    piuparts=1
    shift
fi
case ${1:-} in
-*) echo "usage: $0 [--piuparts] [OUTPUT_DIR]" >&2; exit 2 ;;
esac
out=$(realpath -m "${1:-package}")
cd "$(dirname "$0")/.."

scripts/install-deps.sh build ${piuparts:+piuparts}
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j"$(nproc)"
(cd build-release && cpack -G DEB -B "$out")
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build-release/CPackConfig.cmake)
debs=("$out"/lexor*_"${version}"_*.deb)
ls "${debs[@]}"

if [ -n "$piuparts" ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" piuparts --distribution=bookworm "${debs[@]}"
fi
