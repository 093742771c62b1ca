#!/usr/bin/env bash
# Makes the Wine prefix named by WINEPREFIX as Lexor's tests under Wine
# want it: a fresh one from wineboot, with Wine's own fonts (Debian's
# fonts-wine: Tahoma, MS Sans Serif, Marlett...) in its Fonts folder.
# Debian's Wine does not load them by itself, so without this a Windows
# program finds no Tahoma, the font of Lexor's word and of Windows' own
# dialogs, and Qt draws them with a serif fallback.
#   WINEPREFIX=DIR wine-prefix.sh
set -euo pipefail

: "${WINEPREFIX:?wine-prefix.sh: set WINEPREFIX}"
fonts=/usr/share/wine/fonts
if [ ! -f "$fonts/tahoma.ttf" ]; then
    echo "wine-prefix.sh: no $fonts/tahoma.ttf (fonts-wine; run scripts/install-deps.sh windows)" >&2
    exit 1
fi
wineboot -i
# Links, not copies: the prefix lives as long as the test that made it.
dir=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$dir"
ln -sf "$fonts"/* "$dir/"
