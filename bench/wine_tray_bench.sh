#!/usr/bin/env bash
# Start-up to the tray icon and resident memory of lexor.exe, without and
# with learning, against the minimal Qt tray program built for Windows the
# same way, all under Wine, then the store's benchmark under Wine,
# printed as ratios (scripts/bench.sh runs it after the Linux figures):
#   wine_tray_bench.sh TRAY_BENCH STAGE MINIMAL_EXE [RUNS]
# TRAY_BENCH is lexor-bench-tray of a Linux build, which starts the programs
# and watches them; STAGE the deployed folder holding lexor.exe
# (build-win/stage); MINIMAL_EXE lexor-tray-minimal.exe of the same build;
# RUNS the starts of each (default 21: under Wine one start can take twice
# as long as the next, and the median of fewer moves by a tenth or more).
#
# Everything runs on a private Xvfb with trayer, in a fresh Wine prefix
# made before anything is measured. Wine's explorer docks Windows tray
# icons into trayer and ends once no program of the prefix is left; a small
# idle program of ours keeps it running, as Windows' shell always is, so
# neither measured program pays for starting it.
set -euo pipefail

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
tray_bench=$1 stage=$2 minimal=$3 runs=${4:-21}
mingw=x86_64-w64-mingw32
for t in wine wineboot wineserver Xvfb trayer xwininfo "$mingw-gcc-posix" "$mingw-strip"; do
  command -v "$t" >/dev/null || { echo "wine_tray_bench.sh: $t is not installed" >&2; exit 1; }
done
for f in "$tray_bench" "$stage/lexor.exe" "$minimal"; do
  [ -f "$f" ] || { echo "wine_tray_bench.sh: no $f" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=()
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  # Every process of this prefix, and only of this prefix.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# until_ok SECONDS WHAT CMD...: wait for CMD to succeed; give up after SECONDS.
until_ok() {
  local limit=$1 what=$2
  shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || { echo "wine_tray_bench.sh: no $what after $limit s" >&2; exit 1; }
    sleep 0.1
  done
}
# (grep reads all: with -q it could end xwininfo early, failing the pipe.)
x_tree_has() { xwininfo -root -tree 2>/dev/null | grep -F "$1" >/dev/null; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
pids+=($!)
until_ok 30 "X server" test -s "$tmp/display"
DISPLAY=":$(head -n1 "$tmp/display")"
export DISPLAY
# Qt for Windows takes no Linux Qt variables, but Wine hands WINEQT_* over.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM WINEQT_QPA_PLATFORM
trayer --edge bottom --align right --widthtype request --height 28 \
       --SetDockType true --transparent false >/dev/null 2>&1 &
pids+=($!)
until_ok 30 "trayer" x_tree_has '("panel" "trayer")'

# The prefix's first start, not measured: about 20 s.
# With Wine's own fonts: Windows has Tahoma, the word's font.
"$(dirname "$0")/../scripts/wine-prefix.sh" >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
timeout 300 wineserver -w

# The keeper: a process on the desktop that does nothing for at most half
# an hour (the cleanup ends it sooner).
cat >"$tmp/keeper.c" <<'EOF'
#include <windows.h>
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show)
{
    (void)instance; (void)previous; (void)command; (void)show;
    CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    Sleep(30 * 60 * 1000);
    return 0;
}
EOF
"$mingw-gcc-posix" -O2 -mwindows -o "$tmp/keeper.exe" "$tmp/keeper.c"
wine "$tmp/keeper.exe" >/dev/null 2>&1 &
pids+=($!)
until_ok 60 "Wine's explorer" x_tree_has '("explorer.exe" "explorer.exe")'

# The store's benchmark of the same build, when it has one.
progress_bench=$(dirname "$minimal")/lexor-bench-progress.exe
# Stripped, as lexor.exe is in the deployed folder.
cp "$minimal" "$tmp/"
minimal=$tmp/$(basename "$minimal")
"$mingw-strip" --strip-all "$minimal"

"$tray_bench" --wine --lexor "$stage/lexor.exe" --minimal "$minimal" --runs "$runs" 2>&1
if [ -f "$progress_bench" ]; then
  # Storing an answer, as a click on the word does, against saving
  # lexor.ini, both under Wine; run from a copy of the deployed folder,
  # beside its DLLs.
  cp -R "$stage" "$tmp/progress"
  cp "$progress_bench" "$tmp/progress/"
  echo
  echo "Under Wine:"
  (cd "$tmp/progress" && wine ./lexor-bench-progress.exe --quick 2>/dev/null | tr -d '\r')
fi
