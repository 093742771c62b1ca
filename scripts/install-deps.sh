#!/usr/bin/env bash
# Installs the Debian packages Lexor needs that are not there yet.
#   install-deps.sh build   what building and running the program need
#   install-deps.sh test    that, plus the test framework and what the tests
#                           run on (X server, window manager, tray hosts, tools)
#   install-deps.sh bench   build, plus the X server and tray host the
#                           start-up benchmark runs on
set -euo pipefail

# A font, so that the word and the menus show text on a bare system; the
# Wayland platform plugin for Wayland sessions without XWayland; Qt's own
# Russian texts for its dialogs; dpkg-dev computes a package's dependencies.
# The speech module needs Qt's text-to-speech (whose CMake files want
# qt6-declarative-dev as well); QuietWhenBusy the screen-saver extension's
# header. Without them the rest builds, only those aids go without.
build=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev fonts-dejavu-core qt6-wayland qt6-translations-l10n
       dpkg-dev qt6-speech-dev qt6-declarative-dev libxcb-screensaver0-dev)
# The package test checks the .deb it makes with lintian and appstreamcli.
test=(libgtest-dev xvfb xdotool imagemagick x11-utils trayer icewm weston xwayland desktop-file-utils
      lintian appstream)
bench=(xvfb x11-utils trayer)

wanted=("${build[@]}")
case "${1:-build}" in
  build) ;;
  test) wanted+=("${test[@]}") ;;
  bench) wanted+=("${bench[@]}") ;;
  *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac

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
