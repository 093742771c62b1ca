#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, finding the DLLs and
# plugins of the Qt for Windows it was built against, the SQLite built
# beside it and MinGW's runtime:
# the build's CMAKE_CROSSCOMPILING_EMULATOR (the sample dictionary, the
# tests). One Wine prefix per machine, made on first use (wine-prefix.sh).
#   wine-run.sh PROGRAM.exe [ARG...]
# LEXOR_QT_WIN: the Qt folder (default: what windows.sh --print-qt says);
# LEXOR_SQLITE_WIN likewise SQLite's (windows.sh --print-sqlite).
# WINEPREFIX: a prefix of your own instead of the shared one.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
triplet=x86_64-w64-mingw32
qt=${LEXOR_QT_WIN:-$("$here/windows.sh" --print-qt)}
sqlite=${LEXOR_SQLITE_WIN:-$("$here/windows.sh" --print-sqlite)}
gcc_dir=$(dirname "$("$triplet-g++-posix" -print-libgcc-file-name)")

export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/lexor/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko, which a test run cannot answer.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Unix paths as Wine sees them: through drive Z:, which is the root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath "$sqlite/bin");$(winpath "$gcc_dir");$(winpath "/usr/$triplet/lib")"
# Wine keeps Unix's QT_* variables from Windows programs (they would name
# Linux's Qt) and hands over WINEQT_* under the name without WINE.
export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$(winpath "$qt/plugins")}
# Qt's offscreen platform on Windows reads fonts from a folder, not from the
# system: the DejaVu fonts the Linux tests see through fontconfig.
if [ -z "${QT_QPA_FONTDIR:-}" ] && [ -d /usr/share/fonts/truetype/dejavu ]; then
    export QT_QPA_FONTDIR=$(winpath /usr/share/fonts/truetype/dejavu)
fi
# QtTest writes to the debugger, not to standard output, unless told.
export QT_FORCE_STDERR_LOGGING=1
while IFS='=' read -r name _; do
    export "WINE$name=${!name}"
done < <(env | grep -E '^QT_[A-Za-z0-9_]*=')

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # Two first uses at once (parallel tests) make the prefix once.
    exec 9>"$WINEPREFIX.lock"
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || "$here/wine-prefix.sh" >/dev/null 2>&1 || true
    exec 9>&-
fi
exec wine "$@"
