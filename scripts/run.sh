#!/usr/bin/env bash
# Installs what is missing, builds Lexor and starts it with the sample dictionary.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

cd build/bin
# A first start without settings would only tell you to create them; start
# with a word every minute instead, shown for five seconds.
if [ ! -f lexor.ini ]; then
  printf '[TextOut]\r\nInterval=1\r\nDelay=5\r\n' > lexor.ini
fi
echo "Lexor is running in the tray; the first word comes in a minute."
exec ./lexor
