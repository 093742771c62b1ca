#!/usr/bin/env bash
# Installs the Debian packages Lexor needs that are not there yet.
#   install-deps.sh [SET...]  (default: build)
#     build     what building and running the program need
#     test      that, plus the test framework and what the tests run on
#               (X server, window manager, tray hosts, tools)
#     bench     build, plus the X server and tray host the start-up
#               benchmark runs on
#     piuparts  build, plus piuparts (scripts/package.sh --piuparts)
#     windows   what scripts/windows.sh needs to cross-build for Windows
# LEXOR_SKIP_DEPS=1 skips it all, for a machine you keep yourself. On a
# system without apt it only says what the build needs.
set -euo pipefail

if [ "${LEXOR_SKIP_DEPS:-}" = 1 ]; then
    echo "install-deps.sh: LEXOR_SKIP_DEPS=1, not checking the packages" >&2
    exit 0
fi

# A font, so that the word and the menus show text on a bare system; the
# Wayland platform plugin for Wayland sessions without XWayland; Qt's own
# Russian texts for its dialogs; dpkg-dev computes a package's dependencies
# and gives Debian's hardening flags.
# The speech module needs Qt's text-to-speech (whose CMake files want
# qt6-declarative-dev as well); QuietWhenBusy the screen-saver extension's
# header; learning that adapts ([Extras] Adapt) SQLite. Without
# them the rest builds, only those aids go without.
build=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev fonts-dejavu-core qt6-wayland qt6-translations-l10n
       dpkg-dev qt6-speech-dev qt6-declarative-dev libxcb-screensaver0-dev libsqlite3-dev)
# The package test checks the .deb it makes with lintian, appstreamcli and
# hardening-check (devscripts); the Wayland test runs a D-Bus session of its
# own; ccache keeps the test command's builds; clang-format checks the
# code's layout.
test=(libgtest-dev xvfb xdotool imagemagick x11-utils trayer icewm weston xwayland desktop-file-utils
      lintian appstream devscripts sqlite3 dbus-daemon ccache clang-format)
bench=(xvfb x11-utils trayer)
# Windows: MinGW-w64 with POSIX threads (Qt needs them), the host's Qt
# tools that a cross-built Qt runs, Ninja for Qt's build, GoogleTest's
# sources, NSIS and Python (its zipfile) for what users get; tclsh, which
# makes SQLite's single source file from Debian's sqlite3 source; Wine with its
# own fonts (Windows programs ask for Tahoma) to run and test the result on
# a private X server with a tray host, and the fonts Qt's offscreen
# platform reads there.
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools qt6-base-dev-tools
         ninja-build cmake dpkg-dev googletest qt6-translations-l10n nsis python3 tcl
         wine64 wine fonts-wine unzip xvfb xdotool imagemagick x11-utils trayer fonts-dejavu-core)

wanted=("${build[@]}")
for set in "${@:-build}"; do
    case $set in
    build) ;;
    test) wanted+=("${test[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    piuparts) wanted+=(piuparts) ;;
    windows) wanted+=("${windows[@]}") ;;
    *) echo "usage: $0 [build|test|bench|piuparts|windows]..." >&2; exit 2 ;;
    esac
done

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    cat >&2 <<'EOF'
install-deps.sh: no apt on this system, so nothing is installed. Install
with your system's package manager what the build needs:
  - a C++20 compiler (GCC 12 or newer), CMake 3.22 or newer, make, pkg-config
  - Qt 6.4 or newer: Core, Gui, Widgets and Network with their development
    files, and the X11 (xcb) platform plugin
  - the development files of libxcb
  - optional: SQLite 3's development files (learning that adapts),
    Qt 6 TextToSpeech (the speech module), the xcb screensaver
    extension's development files ([Extras] QuietWhenBusy), Qt 6's Russian
    translations (qtbase_ru.qm) and the Qt 6 Wayland platform plugin
  - for the tests: GoogleTest, Xvfb, xdotool, ImageMagick, xwininfo and
    xprop, trayer, icewm, weston with Xwayland, desktop-file-utils,
    dbus-daemon, ccache, clang-format 14
Set LEXOR_SKIP_DEPS=1 to skip this note.
EOF
    exit 0
fi

missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# A fresh machine often runs its upgrades in the first minutes: wait for
# them rather than fail. The package lists' and dpkg's locks are fcntl locks,
# which /proc/locks lists by inode; DPkg::Lock::Timeout makes apt itself wait
# for dpkg's lock should another one take it in between.
wait_seconds=600
lock_held() {
    local f ino
    for f in /var/lib/apt/lists/lock /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock; do
        [ -e "$f" ] || continue
        ino=$(stat -c %i "$f")
        grep -Eq "^[0-9]+: .*:$ino [0-9]+ " /proc/locks 2>/dev/null && return 0
    done
    return 1
}
wait_for_lock() {
    local start=$SECONDS said=""
    while lock_held && [ $((SECONDS - start)) -lt $wait_seconds ]; do
        [ -n "$said" ] || echo "Another package manager is running; waiting up to $((wait_seconds / 60)) minutes for it to finish..." >&2
        said=1
        sleep 2
    done
    [ -z "$said" ] || echo "...going on." >&2
}
apt() {
    wait_for_lock
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$wait_seconds "$@"
}

apt update -qq
# No recommends: they bring a platform theme that turns file dialogs native.
apt install -y -qq --no-install-recommends "${missing[@]}"
