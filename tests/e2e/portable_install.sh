#!/usr/bin/env bash
# The portable folder: `cmake --install` makes one folder that still works
# after it has been moved (to a path with a space), started the way its own
# desktop entry starts it; lexor-desktop.sh writes and removes the menu and
# autostart entries where the XDG variables say, under a name of their own,
# and leaves the package's entries and another folder's alone.
#   portable_install.sh CMAKE BUILD_DIR ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
CMAKE=$1
BUILD=$2
e2e_require "${E2E_DESKTOP_TOOLS[@]}" trayer
e2e_init "$3"

"$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
    { cat "$WORK/install.log"; fail "cmake --install failed"; }
echo "installed: $(cd "$WORK/prefix" && echo *)"
for f in lexor lexor-dict lexor-desktop.sh; do
    check "the folder holds the program $f" test -f "$WORK/prefix/$f" -a -x "$WORK/prefix/$f"
done
for f in lexor.png main.lofw lexor-help.html LICENSE; do
    check "the folder holds $f" test -f "$WORK/prefix/$f"
done
check "everything lies in the one folder" test -z "$(find "$WORK/prefix" -mindepth 1 -type d)"
# PNG signature, then the IHDR chunk's width and height.
check "the icon is a 64 x 64 PNG" test "$(od -An -tx1 -N24 "$WORK/prefix/lexor.png" | tr -d ' \n')" = \
    89504e470d0a1a0a0000000d494844520000004000000040

# Moved elsewhere, under a name with a space.
mkdir -p "$WORK/moved"
mv "$WORK/prefix" "$WORK/moved/Lexor portable"
APP="$WORK/moved/Lexor portable"
check "lexor-dict reads the sample dictionary ($("$APP/lexor-dict" check "$APP/main.lofw" 2>&1))" \
    eval '"$APP/lexor-dict" check "$APP/main.lofw" >/dev/null'

# ---- desktop entries, in XDG folders of the test's own
export XDG_DATA_HOME="$WORK/xdg/data" XDG_CONFIG_HOME="$WORK/xdg/config"
MENU_ENTRY="$XDG_DATA_HOME/applications/lexor-portable.desktop"
AUTOSTART_ENTRY="$XDG_CONFIG_HOME/autostart/lexor-portable.desktop"
# The installed package's own autostart entry, which the folder must leave.
PACKAGE_ENTRY="$XDG_CONFIG_HOME/autostart/lexor.desktop"
mkdir -p "$(dirname "$PACKAGE_ENTRY")"
printf '[Desktop Entry]\nType=Application\nName=Lexor\nExec="/usr/bin/lexor"\n' >"$PACKAGE_ENTRY"
"$APP/lexor-desktop.sh" >/dev/null 2>&1
check "lexor-desktop.sh without a choice explains itself and fails" test $? = 2
check "lexor-desktop.sh menu succeeds" "$APP/lexor-desktop.sh" menu
check "lexor-desktop.sh autostart succeeds" "$APP/lexor-desktop.sh" autostart
cp "$MENU_ENTRY" "$ART/lexor.desktop"

# value FILE KEY: a key's value in the entry.
value() { sed -n "s/^$2=//p" "$1"; }
for entry in "$MENU_ENTRY" "$AUTOSTART_ENTRY"; do
    check "entry $entry exists" test -f "$entry"
    check "its first line is [Desktop Entry]" test "$(head -n 1 "$entry")" = "[Desktop Entry]"
    check "Type=Application" test "$(value "$entry" Type)" = Application
    check "Name=Lexor" test "$(value "$entry" Name)" = Lexor
    check "a Russian Comment" test "$(value "$entry" Comment)" = "Изучение иностранных слов"
    check "Categories=Education;" test "$(value "$entry" Categories)" = "Education;"
    check "Exec is the program's quoted absolute path" test "$(value "$entry" Exec)" = "\"$APP/lexor\""
    check "Path is the folder, where main.lofw lies" test "$(value "$entry" Path)" = "$APP"
    check "Icon is the icon's absolute path" test "$(value "$entry" Icon)" = "$APP/lexor.png"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        complaints=$(desktop-file-validate "$entry" 2>&1)
        check "desktop-file-validate accepts it${complaints:+: $complaints}" test -z "$complaints"
    fi
done

# ---- started the way the menu entry says, on a display with a tray
e2e_start_desktop trayer
printf '[TextOut]\nInterval=5\n' >"$APP/lexor.ini"
EXEC=$(value "$MENU_ENTRY" Exec)
START_IN=$(value "$MENU_ENTRY" Path)
# The entry's quoting is the shell's for this path.
e2e_launch_in portable "$START_IN" bash -c "exec $EXEC"
e2e_wait_icon portable
# A message would have come before the tray icon.
check "it started without a message (settings and main.lofw found)" \
    test -z "$(e2e_windows portable '^Lexor 1\.7 beta')"
e2e_shot portable.png
kill -TERM "${PID[portable]}"
e2e_wait_exit portable 60
check "SIGTERM ends it with exit code 0 (got $RC)" test "$RC" = 0
check "it stored WordCount 2 in the moved folder (got '$(e2e_word_count portable)')" \
    test "$(e2e_word_count portable)" = 2
check "and kept the settings that were there" grep -q '^Interval=5' "$APP/lexor.ini"

# ---- another folder's entries are neither replaced nor removed
OTHER="$WORK/other"
cp -r "$APP" "$OTHER"
"$OTHER/lexor-desktop.sh" menu >/dev/null 2>&1
check "menu from another folder refuses to replace this folder's entry" test $? = 1
check "and the entry still starts this folder's program" test "$(value "$MENU_ENTRY" Exec)" = "\"$APP/lexor\""
"$OTHER/lexor-desktop.sh" remove >/dev/null
check "remove from another folder leaves this folder's entries" test -f "$MENU_ENTRY" -a -f "$AUTOSTART_ENTRY"
rm -rf "$OTHER"

# ---- removed again
check "lexor-desktop.sh remove succeeds" "$APP/lexor-desktop.sh" remove
check "the menu entry is gone" test ! -e "$MENU_ENTRY"
check "the autostart entry is gone" test ! -e "$AUTOSTART_ENTRY"
check "the package's autostart entry is still there" test -f "$PACKAGE_ENTRY"
check "remove with nothing left to remove succeeds" "$APP/lexor-desktop.sh" remove

# ---- an entry whose program is gone (a folder since moved) is replaced
sed "s|^Exec=.*|Exec=\"$WORK/gone/lexor\"|" "$ART/lexor.desktop" >"$MENU_ENTRY"
check "menu replaces an entry whose program is gone" "$APP/lexor-desktop.sh" menu
check "which then starts this folder's program" test "$(value "$MENU_ENTRY" Exec)" = "\"$APP/lexor\""
"$APP/lexor-desktop.sh" remove >/dev/null

# ---- a folder name that needs the entry's escapes: quotes, $, %, backslash
ODD="$WORK/moved/it's \"odd\" \$HOME 100% a\\b"
cp -r "$APP" "$ODD"
"$ODD/lexor-desktop.sh" menu >/dev/null
ENTRY="$MENU_ENTRY"
cp "$ENTRY" "$ART/odd.desktop"
# unescape VALUE: a string value as the desktop reads it (\\ is \).
unescape() { sed 's/\\\\/\\/g' <<<"$1"; }
exec_arg=$(unescape "$(value "$ENTRY" Exec)")
# Inside the Exec quotes \X stands for X, and %% for %.
exec_arg=$(sed -e 's/^"//' -e 's/"$//' -e 's/\\\(.\)/\1/g' -e 's/%%/%/g' <<<"$exec_arg")
check "Exec reads back as the odd path ($(value "$ENTRY" Exec))" test "$exec_arg" = "$ODD/lexor"
check "Path reads back as the odd folder" test "$(unescape "$(value "$ENTRY" Path)")" = "$ODD"
check "Icon reads back as the odd icon path" test "$(unescape "$(value "$ENTRY" Icon)")" = "$ODD/lexor.png"
if command -v desktop-file-validate >/dev/null 2>&1; then
    complaints=$(desktop-file-validate "$ENTRY" 2>&1)
    check "desktop-file-validate accepts it${complaints:+: $complaints}" test -z "$complaints"
fi
check "remove from the odd folder knows its own entry" eval '"$ODD/lexor-desktop.sh" remove >/dev/null && test ! -e "$ENTRY"'

# ---- without XDG variables (or with a relative one) the defaults in HOME
export HOME="$WORK/home"
unset XDG_DATA_HOME
export XDG_CONFIG_HOME=relative/config
check "menu and autostart succeed with default folders" \
    eval '"$APP/lexor-desktop.sh" menu && "$APP/lexor-desktop.sh" autostart'
check "the menu entry lies in ~/.local/share/applications" test -f "$HOME/.local/share/applications/lexor-portable.desktop"
check "the autostart entry lies in ~/.config/autostart" test -f "$HOME/.config/autostart/lexor-portable.desktop"
"$APP/lexor-desktop.sh" remove >/dev/null
check "remove takes both away" \
    test ! -e "$HOME/.local/share/applications/lexor-portable.desktop" -a ! -e "$HOME/.config/autostart/lexor-portable.desktop"
echo "PASS"
