#!/usr/bin/env bash
# Installs the Debian packages Lexor needs that are not there yet.
#   install-deps.sh build   what building and running need
#   install-deps.sh test    that, plus what the tests need (X server, tray host, tools)
set -euo pipefail

build=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev
       libgtest-dev libgmock-dev fonts-dejavu-core qt6-wayland qt6-translations-l10n dpkg-dev)
test=(libbenchmark-dev xvfb xauth xdotool imagemagick x11-utils trayer icewm weston xwayland desktop-file-utils
      lintian appstream)

wanted=("${build[@]}")
[ "${1:-build}" = test ] && wanted+=("${test[@]}")

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
# No recommends: they bring a platform theme that turns file dialogs native.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
