#!/usr/bin/env bash
# Configuring without the -dev package an optional part needs stops and
# names the package; with the part switched off it configures and says so;
# `lexor --help` of this build names what it has.
set -u
cmake=$1 src=$2 lexor=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ -f "$work/log" ] && cat "$work/log"; exit 1; }
configure() {
  rm -rf "$work/build"
  "$cmake" -S "$src" -B "$work/build" -DLEXOR_BUILD_TESTS=OFF -DLEXOR_BUILD_BENCH=OFF "$@" >"$work/log" 2>&1
}

if configure -DLEXOR_XCB_SCREENSAVER_INCLUDE=/nonexistent; then fail "configured without xcb/screensaver.h"; fi
grep -q 'libxcb-screensaver0-dev' "$work/log" || fail "the screen-saver package is not named"

if configure -DCMAKE_DISABLE_FIND_PACKAGE_Qt6TextToSpeech=ON; then fail "configured without Qt's text-to-speech"; fi
grep -q 'qt6-speech-dev' "$work/log" || fail "the speech package is not named"

configure -DLEXOR_WITH_SPEECH=OFF -DLEXOR_WITH_SCREENSAVER=OFF || fail "switched off, configuring still failed"
grep -q 'WITHOUT the speech module' "$work/log" || fail "no word that speech is left out"
grep -q 'WITHOUT QuietWhenBusy' "$work/log" || fail "no word that the screen-saver looks are left out"

# The test build has every part (scripts/install-deps.sh installs what they need).
help=$("$lexor" --help) || fail "--help failed"
for part in 'speech module for \[Extras\] Speak: +yes' 'fullscreen look on X11: +yes' \
            'idle and screen-saver looks: +yes'; do
  grep -Eq "$part" <<<"$help" || fail "--help does not say: $part"$'\n'"$help"
done
echo "ok"
