#!/usr/bin/env bash
# The Debian package: cpack makes lexor_<version>_<arch>.deb from the build,
# lintian finds no error in it, its desktop entry and AppStream file pass
# their validators; unpacked into a scratch root it runs with HOME and the
# XDG folders in scratch folders: the first start copies the sample
# dictionary to the data folder and writes lexor.ini in the config folder,
# without any message; the tray icon comes, a word from the copy comes after
# one interval, the end stores the position there; lexor-dict is on the PATH,
# and --autostart writes and removes the session's entry.
#   deb_package.sh CPACK BUILD_DIR ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
CPACK=$1
BUILD=$2
tools=(Xvfb trayer xdotool xwininfo xprop xdpyinfo import dpkg-deb dpkg-shlibdeps lintian
       desktop-file-validate appstreamcli)
# In CI every tool is installed (scripts/install-deps.sh test): a missing one
# is a fault there, not a reason to skip.
if [ "${CI:-}" = true ]; then
    for t in "${tools[@]}"; do
        command -v "$t" >/dev/null 2>&1 || { echo "FAIL: '$t' is not installed" >&2; exit 1; }
    done
fi
e2e_require "${tools[@]}"
e2e_init "$3"

# ---- the package
"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
DEB="$WORK/pkg/lexor_${version}_$(dpkg --print-architecture).deb"
check "cpack made $(basename "$DEB")" test -f "$DEB"
cp "$DEB" "$ART/"
depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
check "the dependencies come from the binaries (Qt, libc)" \
    eval '[[ $depends == *libqt6widgets6* && $depends == *libc6* ]]'

recommends=$(dpkg-deb -f "$DEB" Recommends)
echo "Recommends: $recommends"
check "it recommends the speech engine and the screen-saver library" \
    eval '[[ $recommends == *speech-dispatcher-espeak-ng* && $recommends == *libxcb-screensaver0* ]]'
if [ -f "$BUILD/bin/lexor-speech.so" ]; then
    contents=$(dpkg-deb -c "$DEB")
    check "the speech module is in the package" eval '[[ $contents == *" ./usr/lib/"*"/lexor/lexor-speech.so"* ]]'
elif [ "${CI:-}" = true ]; then
    fail "the speech module was not built (qt6-speech-dev: scripts/install-deps.sh build)"
fi

lintian "$DEB" >"$ART/lintian.txt" 2>&1
cat "$ART/lintian.txt"
check "lintian reports no error" eval '! grep -q "^E:" "$ART/lintian.txt"'

ROOT_FS="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT_FS" || fail "dpkg-deb -x failed"
for f in usr/bin/lexor usr/bin/lexor-dict; do
    check "the package holds the program /$f" test -x "$ROOT_FS/$f"
done
for f in usr/share/lexor/main.lofw usr/share/lexor/qtbase_ru.qm usr/share/lexor/lexor-help.html \
    usr/share/applications/lexor.desktop \
    usr/share/doc/lexor/copyright; do
    check "the package holds /$f" test -s "$ROOT_FS/$f"
done
for px in 16 22 24 32 48 64 128 256; do
    icon="$ROOT_FS/usr/share/icons/hicolor/${px}x$px/apps/lexor.png"
    # PNG signature, then the IHDR chunk's width and height.
    check "the hicolor icon at $px pixels is a $px x $px PNG" \
        test "$(od -An -tx1 -N24 "$icon" | tr -d ' \n')" = "$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$px" "$px")"
done
ENTRY="$ROOT_FS/usr/share/applications/lexor.desktop"
complaints=$(desktop-file-validate "$ENTRY" 2>&1)
check "desktop-file-validate accepts the menu entry${complaints:+: $complaints}" test -z "$complaints"
check "the menu entry is under Education" grep -qx 'Categories=Education;.*' "$ENTRY"
check "the menu entry has a Russian name and comment" eval 'grep -q "^Name\[ru\]=." "$ENTRY" && grep -q "^Comment\[ru\]=Показывает" "$ENTRY"'
metainfo=("$ROOT_FS"/usr/share/metainfo/*.metainfo.xml)
check "the package holds one AppStream file" test ${#metainfo[@]} = 1 -a -f "${metainfo[0]}"
check "appstreamcli validate accepts it" appstreamcli validate --no-net "${metainfo[0]}"

# ---- the installed programs, for a user of their own
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data"
export PATH="$ROOT_FS/usr/bin:$PATH"
mkdir -p "$HOME"
check "lexor-dict --help runs from the PATH" eval 'lexor-dict --help >"$WORK/dict-help.txt" 2>&1'
check "lexor --help names --autostart" eval 'lexor --help | grep -q -- "--autostart on|off"'
AUTOSTART="$XDG_CONFIG_HOME/autostart/lexor.desktop"
check "lexor --autostart on succeeds" lexor --autostart on
check "it writes $AUTOSTART" test -f "$AUTOSTART"
check "the entry starts the installed program" grep -qx "Exec=\"$ROOT_FS/usr/bin/lexor\"" "$AUTOSTART"
complaints=$(desktop-file-validate "$AUTOSTART" 2>&1)
check "desktop-file-validate accepts it${complaints:+: $complaints}" test -z "$complaints"
check "lexor --autostart off succeeds" lexor --autostart off
check "and removes it" test ! -e "$AUTOSTART"
check "lexor --autostart without on or off fails" eval '! lexor --autostart maybe 2>/dev/null'

e2e_start_x
e2e_start_trayer
INI="$XDG_CONFIG_HOME/lexor/lexor.ini"
COPY="$XDG_DATA_HOME/lexor/main.lofw"
DIR[pkg]="$XDG_CONFIG_HOME/lexor"
E2E_ORDER+=(pkg)
# launch: from the home folder, as a menu entry starts it.
launch() {
    (cd "$HOME" && exec lexor) >>"$WORK/pkg.out" 2>>"$WORK/pkg.err" &
    PID[pkg]=$!
    LAUNCHED[pkg]=$(now_ms)
}

stop() {
    kill -TERM "${PID[pkg]}"
    e2e_wait_exit pkg 20
    check "SIGTERM ends it with exit code 0 (got $RC)" test "$RC" = 0
}

launch
e2e_wait_icon pkg 30
echo "ok: the installed program shows its tray icon"
# The tray icon comes before any start-up message: give one time to show.
no_message() { ! e2e_wait_for 3 eval '[ -n "$(e2e_windows pkg "^Lexor [0-9]")" ]'; }
check "no message comes up (settings found, dictionary loaded)" no_message
check "the first start copied the sample to the data folder" cmp -s "$COPY" "$ROOT_FS/usr/share/lexor/main.lofw"
check "and wrote lexor.ini in the config folder naming the copy" grep -qx "Dic=$COPY"$'\r' "$INI"
check "nothing was written beside the program" test ! -e "$ROOT_FS/usr/bin/lexor.ini"
stop
check "the end stores WordCount 2 in the config folder's lexor.ini (got '$(e2e_word_count pkg)')" \
    test "$(e2e_word_count pkg)" = 2

# A word a minute, shown for three seconds: the next start shows the copy's
# first entry and then stores the line after it.
printf '[TextOut]\r\nInterval=1\r\nDelay=3\r\n' >>"$INI"
launch
e2e_wait_icon pkg 30
e2e_start_watch
echo "waiting a minute for the first word"
e2e_wait_for 90 eval '[ -n "$(e2e_word_event pkg on)" ]' || fail "no word came within 90 s"
e2e_shot word.png
e2e_wait_for 20 eval '[ -n "$(e2e_word_event pkg off)" ]' || fail "the word did not go again"
check "no message came up" no_message
e2e_wait_for 10 eval '[ "$(e2e_word_count pkg)" = 3 ]' ||
    fail "the copy's first word was not stored as shown (WordCount '$(e2e_word_count pkg)', not 3)"
echo "ok: a word of the copied sample came and its position was stored in the config folder"
stop
echo "PASS"
