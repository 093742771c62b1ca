#!/usr/bin/env bash
# The Debian packages: cpack makes lexor_<version>_<arch>.deb and
# lexor-speech_<version>_<arch>.deb from the build; lintian --pedantic finds
# nothing to say beyond notes, the binaries are hardened with Debian's flags
# and carry no RUNPATH, the desktop entry and AppStream file pass their
# validators; unpacked into a scratch root it runs with HOME and the
# XDG folders in scratch folders: the first start copies the sample
# dictionary to the data folder and writes lexor.ini in the config folder,
# without any message; the tray icon comes, a word from the copy comes after
# one interval, the end stores the position there; lexor-dict is on the PATH,
# and --autostart writes and removes the session's entry, and only its own.
#   deb_package.sh CPACK BUILD_DIR ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
CPACK=$1
BUILD=$2
e2e_require "${E2E_DESKTOP_TOOLS[@]}" trayer dpkg-deb dpkg-shlibdeps lintian desktop-file-validate appstreamcli \
    hardening-check readelf
e2e_init "$3"

# ---- the package
"$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    { cat "$WORK/cpack.log"; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
DEB="$WORK/pkg/lexor_${version}_$arch.deb"
SPEECH_DEB="$WORK/pkg/lexor-speech_${version}_$arch.deb"
check "cpack made $(basename "$DEB")" test -f "$DEB"
cp "$DEB" "$ART/"
# A beta sorts before its release, so the release is offered as an upgrade.
check "the version $version sorts before the release ${version%%~*}" \
    dpkg --compare-versions "$version" lt "${version%%~*}"
depends=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $depends"
check "the dependencies come from the binaries (Qt, libc), and Qt's translations" \
    eval '[[ $depends == *libqt6widgets6* && $depends == *libc6* && $depends == *qt6-translations-l10n* ]]'
check "lexor does not depend on text-to-speech" eval '[[ $depends != *texttospeech* ]]'
recommends=$(dpkg-deb -f "$DEB" Recommends)
echo "Recommends: $recommends"
check "it recommends the screen-saver library and the Wayland plugin, nothing for speech" \
    eval '[[ $recommends == *libxcb-screensaver0* && $recommends == *qt6-wayland* && $recommends != *speech* ]]'
check "no Homepage while there is no site" test -z "$(dpkg-deb -f "$DEB" Homepage)"
check "the maintainer is the project's address" \
    test "$(dpkg-deb -f "$DEB" Maintainer)" = "Lexor developers <lexor@lexor.example>"
debs=("$DEB")
if [ -f "$BUILD/bin/lexor-speech.so" ]; then
    debs+=("$SPEECH_DEB")
    check "cpack made $(basename "$SPEECH_DEB")" test -f "$SPEECH_DEB"
    check "lexor suggests lexor-speech" eval '[[ $(dpkg-deb -f "$DEB" Suggests) == *lexor-speech* ]]'
    speech_depends=$(dpkg-deb -f "$SPEECH_DEB" Depends)
    echo "lexor-speech Depends: $speech_depends"
    check "lexor-speech depends on lexor, Qt's text-to-speech and the speechd plugin" \
        eval '[[ $speech_depends == *"lexor (= $version)"* && $speech_depends == *libqt6texttospeech6* &&
                 $speech_depends == *qt6-speech-speechd-plugin* ]]'
    contents=$(dpkg-deb -c "$SPEECH_DEB")
    check "the speech module is in lexor-speech" eval '[[ $contents == *" ./usr/lib/"*"/lexor/lexor-speech.so"* ]]'
    check "and not in lexor" eval '[[ $(dpkg-deb -c "$DEB") != *lexor-speech.so* ]]'
elif [ "${CI:-}" = true ]; then
    fail "the speech module was not built (qt6-speech-dev: scripts/install-deps.sh build)"
fi
check "the update check's HTTP module is in lexor" eval '[[ $(dpkg-deb -c "$DEB") == *" ./usr/lib/"*"/lexor/lexor-http.so"* ]]'
if [ -f "$BUILD/bin/lexor-progress.so" ]; then
    contents=$(dpkg-deb -c "$DEB")
    check "the learning modules are in lexor" eval '[[ $contents == *"/lexor/lexor-progress.so"* &&
                                                   $contents == *"/lexor/lexor-progress-window.so"* ]]'
    depends=$(dpkg-deb -f "$DEB" Depends)
    check "lexor depends on SQLite, and not on Qt SQL or Qt Charts" \
        eval '[[ $depends == *libsqlite3-0* && $depends != *libqt6sql* && $depends != *libqt6charts* ]]'
elif [ "${CI:-}" = true ]; then
    fail "the learning modules were not built (libsqlite3-dev: scripts/install-deps.sh build)"
fi

lintian --pedantic "${debs[@]}" >"$ART/lintian.txt" 2>&1
cat "$ART/lintian.txt"
check "lintian --pedantic reports no error, warning or pedantic tag" \
    eval '! grep -Eq "^[EWP]:" "$ART/lintian.txt"'

ROOT_FS="$WORK/root"
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$ROOT_FS" || fail "dpkg-deb -x $deb failed"
done
for f in usr/bin/lexor usr/bin/lexor-dict; do
    check "the package holds the program /$f" test -x "$ROOT_FS/$f"
done
for f in usr/share/lexor/main.lofw usr/share/lexor/lexor-help.html usr/share/applications/lexor.desktop usr/share/doc/lexor/copyright \
    usr/share/man/man1/lexor.1.gz usr/share/man/man1/lexor-dict.1.gz; do
    check "the package holds /$f" test -s "$ROOT_FS/$f"
done
check "the copyright file gives GPL-3+ for Lexor" grep -qx 'License: GPL-3+' "$ROOT_FS/usr/share/doc/lexor/copyright"
check "no copy of Qt's translation: it comes from qt6-translations-l10n" \
    test -z "$(find "$ROOT_FS" -name '*.qm')"
for page in lexor lexor-dict; do
    command -v man >/dev/null 2>&1 || break
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$ROOT_FS/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    check "man $page renders without warnings${warnings:+: $warnings}" test -z "$warnings"
done
zcat "$ROOT_FS/usr/share/man/man1/lexor.1.gz" >"$WORK/lexor.1"
for key in Dic Font Size Style Color BgColor Interval Delay Position WordCount Paused \
    PauseItem QuietWhenBusy RevealAfter Speak Adapt Retention; do
    check "lexor(1) gives the key $key" grep -qx "\.B $key" "$WORK/lexor.1"
done

# Debian's hardening flags. lexor-dict calls no function that fortifying
# could replace, and hardening-check then finds none; Debian 12's flags have
# no control flow protection.
elves=("$ROOT_FS/usr/bin/lexor" "$ROOT_FS/usr/bin/lexor-dict" "$ROOT_FS"/usr/lib/*/lexor/lexor-http.so)
[ -f "$SPEECH_DEB" ] && elves+=("$ROOT_FS"/usr/lib/*/lexor/lexor-speech.so)
[ -f "$BUILD/bin/lexor-progress.so" ] && elves+=("$ROOT_FS"/usr/lib/*/lexor/lexor-progress*.so)
check "hardening-check passes on lexor" hardening-check --nocfprotection "$ROOT_FS/usr/bin/lexor"
check "stack protector, RELRO and BIND_NOW in every binary" \
    hardening-check --nocfprotection --nofortify "${elves[@]}"
for elf in "${elves[@]}"; do
    check "$(basename "$elf") carries no RUNPATH" eval '! readelf -d "$elf" | grep -Eq "RPATH|RUNPATH"'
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
check "appstreamcli validate --strict accepts it" appstreamcli validate --strict --no-net "${metainfo[0]}"
check "its id stays the same whatever the site" test "$(basename "${metainfo[0]}")" = org.example.lexor.metainfo.xml
check "it names the project's licence" grep -q '<project_license>GPL-3.0-or-later</project_license>' "${metainfo[0]}"

# ---- the installed programs, for a user of their own
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/config" XDG_DATA_HOME="$HOME/data"
export PATH="$ROOT_FS/usr/bin:$PATH"
mkdir -p "$HOME"
check "lexor-dict --help runs from the PATH" eval 'lexor-dict --help >"$WORK/dict-help.txt" 2>&1'
check "lexor --help names --autostart" eval 'lexor --help | grep -q -- "--autostart on|off"'
check "lexor --version prints the version" eval '[[ $(lexor --version) == "Lexor "* ]]'
check "lexor-dict --version prints the version" eval '[[ $(lexor-dict --version) == "lexor-dict (Lexor "* ]]'
AUTOSTART="$XDG_CONFIG_HOME/autostart/lexor.desktop"
check "lexor --autostart on succeeds" lexor --autostart on
check "it writes $AUTOSTART" test -f "$AUTOSTART"
check "the entry starts the installed program" grep -qx "Exec=\"$ROOT_FS/usr/bin/lexor\"" "$AUTOSTART"
complaints=$(desktop-file-validate "$AUTOSTART" 2>&1)
check "desktop-file-validate accepts it${complaints:+: $complaints}" test -z "$complaints"
check "lexor --autostart off succeeds" lexor --autostart off
check "and removes it" test ! -e "$AUTOSTART"
check "lexor --autostart without on or off fails" eval '! lexor --autostart maybe 2>/dev/null'
# Beside a portable folder: its entry has a name of its own, and an entry of
# the package's name that starts another Lexor still there is not touched.
PORTABLE="$XDG_CONFIG_HOME/autostart/lexor-portable.desktop"
printf '[Desktop Entry]\nType=Application\nName=Lexor\nExec="%s"\n' "$WORK/portable/lexor" >"$PORTABLE"
mkdir -p "$WORK/portable" && cp "$ROOT_FS/usr/bin/lexor" "$WORK/portable/lexor"
check "lexor --autostart on and off leave the portable folder's entry" \
    eval 'lexor --autostart on >/dev/null && lexor --autostart off >/dev/null && test -f "$PORTABLE"'
cp "$PORTABLE" "$AUTOSTART"
check "lexor --autostart off leaves an entry that starts another Lexor" \
    eval 'lexor --autostart off 2>/dev/null && test -f "$AUTOSTART"'
check "lexor --autostart on does not replace it" eval '! lexor --autostart on 2>/dev/null'
check "which still starts the other Lexor" grep -qx "Exec=\"$WORK/portable/lexor\"" "$AUTOSTART"
rm -rf "$AUTOSTART" "$PORTABLE" "$WORK/portable"

e2e_start_desktop trayer
INI="$XDG_CONFIG_HOME/lexor/lexor.ini"
COPY="$XDG_DATA_HOME/lexor/main.lofw"
DIR[pkg]="$XDG_CONFIG_HOME/lexor"
E2E_ORDER+=(pkg)
# launch: from the home folder, as a menu entry starts it.
launch() { e2e_launch_in pkg "$HOME" lexor; }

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
